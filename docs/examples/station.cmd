@echo off
rem One station of a production line. Every new amplifier arrives as axis 0 at 9600 bps; this
rem station makes it axis 3 at 57600 bps with a response delay of 20 ms, logs each change into
rem the line's shared log and keeps the unit's settings in a file named after its serial number.
rem
rem   station.cmd SERIAL
rem
rem PORT (default COM12) and LOG (default line3.jsonl) may be set before. Any exit code but 0
rem from quorvelc is a failure (a negative one too, which "if errorlevel 1" would miss), and so
rem is a quorvelc that cannot be started: the unit then leaves the station as failed, and the
rem message names the step that failed and the file that holds its answer.
setlocal
if "%~1"=="" (
  echo usage: station.cmd SERIAL
  exit /b 2
)
set "SERIAL=%~1"
if not defined PORT set "PORT=COM12"
if not defined LOG set "LOG=line3.jsonl"

quorvelc set --port %PORT% --axis 0 --new-axis 3 --baud 57600 --delay 20 --tag "%SERIAL%" --log "%LOG%" --json > "%SERIAL%.result.json"
if %errorlevel% neq 0 goto setFailed
quorvelc backup --port %PORT% --axis 3 --file "%SERIAL%.json" --tag "%SERIAL%" --json > "%SERIAL%.backup.json"
if %errorlevel% neq 0 goto backupFailed

echo PASSED %SERIAL%
exit /b 0

:setFailed
echo FAILED %SERIAL% at set (quorvelc exit code %errorlevel%): see %SERIAL%.result.json
exit /b 1

:backupFailed
echo FAILED %SERIAL% at backup (quorvelc exit code %errorlevel%): see %SERIAL%.backup.json
exit /b 1

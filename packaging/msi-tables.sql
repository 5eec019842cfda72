-- What wixl cannot express, applied to its package with msibuild: one statement per line;
-- @VERSION@ is the package's version.

-- The settings file is only written when LANG= is given.
UPDATE Component SET Condition = 'LANG' WHERE Component = 'ProgramLanguage'
UPDATE Component SET Condition = 'LANG' WHERE Component = 'TrainingLanguage'
-- Writing the settings (IniFile.idt); their removal runs before RemoveFiles deletes the file.
INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveIniValues', 3450)
INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteIniValues', 5100)
-- The program folder on the system PATH (Environment.idt: "=-*" sets it on install and takes it
-- out on removal, in the machine's environment; "[~];" appends it to what is there), so that
-- quorvelc runs from any prompt opened afterwards.
INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300)
INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)
-- A build of the same version replaces an installed one too (the other architecture, say).
DELETE FROM Upgrade WHERE ActionProperty = 'WIX_UPGRADE_DETECTED'
INSERT INTO Upgrade (UpgradeCode, VersionMax, Attributes, ActionProperty) VALUES ('{778859A3-E8FA-405D-A926-DCCBA22CD27B}', '@VERSION@', 513, 'WIX_UPGRADE_DETECTED')
-- The older version goes before the new one is installed (wixl schedules it after).
UPDATE InstallExecuteSequence SET Sequence = 1401 WHERE Action = 'RemoveExistingProducts'
-- LANG reaches the elevated part of a per-machine install.
UPDATE Property SET Value = 'LANG;WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED' WHERE Property = 'SecureCustomProperties'
-- Uninstalling leaves nothing: the settings files, the stand-in's stored axes and, where Windows
-- Installer expands the wildcard, whatever else was put into the training folder.
INSERT INTO RemoveFile (FileKey, Component_, FileName, DirProperty, InstallMode) VALUES ('ProgramSettings', 'Program', 'quorvel.ini', 'INSTALLDIR', 2)
INSERT INTO RemoveFile (FileKey, Component_, FileName, DirProperty, InstallMode) VALUES ('TrainingSettings', 'Training', 'quorvel.ini', 'TRAININGDIR', 2)
INSERT INTO RemoveFile (FileKey, Component_, FileName, DirProperty, InstallMode) VALUES ('TrainingState', 'Training', 'zvntsim.state', 'TRAININGDIR', 2)
INSERT INTO RemoveFile (FileKey, Component_, FileName, DirProperty, InstallMode) VALUES ('TrainingStateNew', 'Training', 'zvntsim.state.tmp', 'TRAININGDIR', 2)
INSERT INTO RemoveFile (FileKey, Component_, FileName, DirProperty, InstallMode) VALUES ('TrainingOther', 'Training', '*', 'TRAININGDIR', 2)

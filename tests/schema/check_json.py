#!/usr/bin/env python3
"""Validates JSON texts against the schemas in docs/schema with a real validator.

    check_json.py SCHEMA_DIR [--seen FOLDER] [--readme README.md] [--examples FOLDER]

--seen: every file FOLDER/<kind>-*.json, as the end-to-end tests saved each JSON text they read
(kind: output, log-line or backup; a log file may hold several lines); the tests that ran
decide how many there are.
--readme: the one-line JSON samples of the README's scripting section (lines starting with {).
--examples: *.json files of that folder, by the schema their "format" or name names.
Prints one line per text that fails, and a summary; exits 1 on any failure.
"""
import argparse
import glob
import json
import os
import re
import sys

try:
    import jsonschema
except ImportError:
    sys.exit("check_json: Python's jsonschema is missing; run tools/setup")

SCHEMAS = {
    "output": "quorvelc-output.schema.json",
    "log-line": "quorvelc-log-line.schema.json",
    "backup": "quorvel-axis-settings.schema.json",
    # One entry of check's list, as the README shows it on its own.
    "difference": "quorvelc-output.schema.json#/properties/differences/items",
}


def load_validators(schema_dir):
    store = {}
    by_file = {}
    for name in os.listdir(schema_dir):
        if name.endswith(".schema.json"):
            with open(os.path.join(schema_dir, name), encoding="utf-8") as f:
                schema = json.load(f)
            jsonschema.Draft202012Validator.check_schema(schema)
            store[schema["$id"]] = schema
            by_file[name] = schema
    validators = {}
    for kind, name in SCHEMAS.items():
        file_name, _, pointer = name.partition("#")
        schema = by_file[file_name]
        target = {"$ref": schema["$id"] + "#" + pointer} if pointer else schema
        resolver = jsonschema.RefResolver(base_uri=schema["$id"], referrer=schema, store=store)
        validators[kind] = jsonschema.Draft202012Validator(target, resolver=resolver)
    return validators


def texts_of(kind, path):
    with open(path, encoding="utf-8") as f:
        content = f.read()
    if kind == "log-line":
        return [line for line in content.splitlines() if line.strip()]
    return [content]


def kind_of_sample(obj):
    if obj.get("format") == "quorvel-axis-settings":
        return "backup"
    if "held" in obj:
        return "difference"
    if "setting" in obj:
        return "log-line"
    return "output"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("schema_dir")
    parser.add_argument("--seen")
    parser.add_argument("--readme")
    parser.add_argument("--examples")
    args = parser.parse_args()
    validators = load_validators(args.schema_dir)

    failures = 0
    counts = {kind: 0 for kind in SCHEMAS}

    def check(kind, text, where):
        nonlocal failures
        counts[kind] += 1
        try:
            obj = json.loads(text)
        except ValueError as e:
            failures += 1
            print(f"{where}: not JSON ({e}): {text[:200]}")
            return
        errors = sorted(validators[kind].iter_errors(obj), key=lambda e: list(e.path))
        for error in errors:
            failures += 1
            path = "/".join(str(p) for p in error.absolute_path) or "(top)"
            print(f"{where}: {kind} at {path}: {error.message}")

    if args.seen:
        for kind in SCHEMAS:
            for path in sorted(glob.glob(os.path.join(args.seen, f"{kind}-*.json"))):
                for i, text in enumerate(texts_of(kind, path)):
                    check(kind, text, f"{os.path.basename(path)}:{i + 1}")

    if args.readme:
        with open(args.readme, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.strip()
                if re.match(r"^\{\".*\}$", line):
                    check(kind_of_sample(json.loads(line)), line, f"README.md:{number}")
                for sample in re.findall(r"`(\{\"[^`]*\})`", line):
                    if "…" not in sample:
                        check(kind_of_sample(json.loads(sample)), sample, f"README.md:{number}")

    if args.examples:
        for path in sorted(glob.glob(os.path.join(args.examples, "*.json"))):
            with open(path, encoding="utf-8") as f:
                text = f.read()
            check(kind_of_sample(json.loads(text)), text, os.path.basename(path))

    total = sum(counts.values())
    if total == 0:
        failures += 1
        print("check_json: no JSON text to check")
    print(f"check_json: {total} texts checked ({', '.join(f'{k} {v}' for k, v in counts.items())}), "
          f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

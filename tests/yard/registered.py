"""Whether every case of the yard is a ctest test: pytest's list of the
cases against the list that tests/CMakeLists.txt registered, where an entry
after a "-" is a case that this build leaves out (the Windows program's, in
a build with the sanitizers).

usage: registered.py YARD REGISTERED_LIST"""
import subprocess
import sys

yard, registered_list = sys.argv[1], sys.argv[2]
listed = subprocess.run([sys.executable, "-B", "-m", "pytest", "-o", "addopts=", "-p", "no:cacheprovider",
                         "--collect-only", "-q", yard],
                        capture_output=True, text=True, cwd=yard, timeout=120)
collected = {line for line in listed.stdout.splitlines() if "::" in line}
if not collected:
    sys.exit(f"pytest collected no case: {listed.stdout}{listed.stderr}")
with open(registered_list) as registered_file:
    registered = {line.strip() for line in registered_file if line.strip()}
left_out = {entry[1:] for entry in registered if entry.startswith("-")}
registered -= {f"-{entry}" for entry in left_out}


def covers(entry, case):
    """A test may run a case alone, a test with each of its parameters
    ("file::test"), or a whole file ("file")."""
    return case == entry or case.startswith(entry + "[") or case.startswith(entry + "::")


missing = sorted(case for case in collected if not any(covers(entry, case) for entry in registered | left_out))
unknown = sorted(entry for entry in registered | left_out if not any(covers(entry, case) for case in collected))
for case in missing:
    print(f"a case of the yard that no ctest test runs: {case}")
for case in unknown:
    print(f"a ctest test for a case the yard does not have: {case}")
if missing or unknown:
    sys.exit(1)
not_here = sum(any(covers(entry, case) for entry in left_out) for case in collected)
print(f"all {len(collected)} cases of the yard are ctest tests"
      + (f", {not_here} of them left out of this build" if not_here else ""))

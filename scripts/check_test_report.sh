#!/usr/bin/env bash
# check_test_report.sh <report>: the verdict of an automatic test run. The game exits 0
# even when its tests fail, so CI runs this after it: exit 0 only for a report that is
# complete and green, 1 for a red or unfinished report, 2 for a missing one.
set -euo pipefail
report=${1:?usage: check_test_report.sh <TestReport_w32.html or TestReport_w32_<pid>.txt>}
if [ ! -f "$report" ]; then
  echo "check_test_report: no report '$report'" >&2
  exit 2
fi
if grep -qF 'TEST EXECUTION FAILED - DO NOT SUBMIT!!!' "$report"; then
  echo "check_test_report: RED: $report" >&2
  grep -o 'FAIL: (P1)</b><b> [^<]*' "$report" | sed 's/.*<b> /  /' >&2 || true
  exit 1
fi
if grep -qF '<h2 style="color:green">TEST EXECUTION PASSED - OK TO SUBMIT</h2>' "$report" &&
   grep -qF '</html>' "$report"; then
  echo "check_test_report: green: $report"
  exit 0
fi
echo "check_test_report: no verdict in $report (the run did not finish)" >&2
exit 1

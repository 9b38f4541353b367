#!/usr/bin/env bash
# The demonstration's report page as a reader meets it, in headless
# Chromium: every picture on it loads, from the folder alone; it has no
# script; it shows the verdict, every stop and both sweeps that report.txt
# names; it fits a phone's width; and a screenshot of it is not blank.
# Prints what it found; each check that fails says so in a FAIL line.
#
#   check_report_page.sh FOLDER BUILD
#
# Exit status: 0 when the page passes, 1 when it does not.
set -euo pipefail
folder=$(cd "$1" && pwd)
build=$2
here=$(cd "$(dirname "$0")" && pwd)
page="$folder/report.html" text="$folder/report.txt"
IMAGE_COLOURS="$build/harness/image-colours"
# Five stops and two sweeps, as the demonstration runs them.
readonly STOPS=5 SWEEPS=2
# Not blank: this share of the screenshot at least differs from its
# commonest colour (the page's background).
readonly DRAWN_SHARE=0.05

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
for file in "$page" "$text"; do
  [ -f "$file" ] || { echo "FAIL: no $file"; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Chromium with a profile of its own, nothing fetched but the page: Debian's
# chromium refuses to run as root inside its sandbox, users are not root.
browse() {
  local flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
               --disable-component-update --disable-sync --user-data-dir="$scratch/profile-$1")
  shift
  [ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
  timeout 120 chromium "${flags[@]}" "$@" 2>> "$scratch/chromium.log" < /dev/null
}

# What the harness saw: its rows, as text again.
browse harness --allow-file-access-from-files --dump-dom \
  "file://$here/report_page_harness.html?page=file://$page" > "$scratch/dom.html" ||
  { cat "$scratch/chromium.log" >&2; fail "Chromium did not open the page"; exit 1; }
sed -n '/<pre id="out">/,/<\/pre>/p' "$scratch/dom.html" |
  sed -e 's/^.*<pre id="out">//' -e 's#</pre>.*$##' -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&quot;/"/g' \
      -e 's/&nbsp;/ /g' -e 's/&amp;/\&/g' > "$scratch/seen.tsv"
rows() { awk -F'\t' -v kind="$1" '$1 == kind { sub(/^[^\t]*\t/, ""); print }' "$scratch/seen.tsv"; }

if [ -n "$(rows error)" ] || [ -z "$(rows text)" ]; then
  fail "the harness could not read the page: $(rows error) $(head -c 300 "$scratch/seen.tsv")"
  exit 1
fi

# 1. Every picture loads, from the folder.
images=$(rows image | grep -c . || true)
missing=$(rows image | awk -F'\t' '$2 != "loaded" { print $1 }')
echo "pictures on the page: $images, of which not loaded: $(wc -w <<< "$missing")"
for src in $missing; do fail "the page's picture $src does not load"; done
# Each stop's screenshot and plot, the sweep's and the balance's plot.
[ "$images" -ge $((2 * STOPS + 2)) ] || fail "only $images pictures on the page"
while IFS=$'\t' read -r address protocol; do
  [ "$protocol" = "file:" ] || fail "the page leads out of its folder: $address"
done <<< "$(rows address)"
[ "$(rows scripts)" = 0 ] || fail "the page has $(rows scripts) script(s)"

# 2. The verdict, the stops and the sweeps, in the words of report.txt.
seen=$(rows text)
shows() {
  if grep -qF -- "$1" <<< "$seen"; then echo "shown: $1"; else fail "the page does not show \"$1\""; fi
}
verdict=$(grep '^Result: ' "$text" | tail -n1)
[ -n "$verdict" ] || fail "report.txt has no verdict"
shows "$verdict"
stops=$(grep -E '^Stop [0-9]+, ' "$text" | sed 's/: .*//')
sweeps=$(grep -E '^Sweep ' "$text" | sed 's/: .*//' | sort -u)
[ "$(grep -c . <<< "$stops")" -eq $STOPS ] || fail "report.txt names $(grep -c . <<< "$stops") stops, not $STOPS"
[ "$(grep -c . <<< "$sweeps")" -eq $SWEEPS ] || fail "report.txt names $(grep -c . <<< "$sweeps") sweeps, not $SWEEPS"
while IFS= read -r heading; do shows "$heading"; done <<< "$stops"$'\n'"$sweeps"

# A phone's width: nothing wider than the screen.
read -r wide shown <<< "$(rows width | tr '\t' ' ')"
echo "width at a phone's 390 pixels: $wide of $shown"
[ "$wide" -le "$shown" ] || fail "the page is $wide pixels wide on a phone's $shown"

# 3. A screenshot of the page is not blank.
browse screenshot --window-size=1000,1400 --hide-scrollbars --screenshot="$scratch/page.png" "file://$page" \
  > /dev/null || { cat "$scratch/chromium.log" >&2; fail "Chromium took no screenshot of the page"; exit 1; }
cp "$scratch/page.png" "$folder/logs/report-page.png"
read -r width height colours common <<< "$("$IMAGE_COLOURS" "$scratch/page.png" | awk -F'\t' '$1 == "image" { print $2, $3, $4, $5 }')"
echo "screenshot: ${width}x$height, $colours colours, $common of it the commonest (logs/report-page.png)"
awk -v c="$common" -v d=$DRAWN_SHARE 'BEGIN { exit !(1 - c >= d) }' ||
  fail "the screenshot of the page is blank: $common of it one colour"

exit $failed

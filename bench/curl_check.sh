#!/usr/bin/env bash
# The peer of one check: the same three requests as the program (entry page for the session
# cookie, multipart login, listing) with the curl command-line tool, one process per request.
# Usage: curl_check.sh PORTAL_URL CA_FILE USER  (password on standard input); the listing
# goes to standard output.
set -euo pipefail
URL=$1 CA=$2 USER_NAME=$3
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
umask 077
IFS= read -r PASSWORD
# The password goes to curl through a private file, never on its command line.
printf '%s' "$PASSWORD" >"$TMP/passwd"
COMMON=(-sS --fail --cacert "$CA" -c "$TMP/jar" -b "$TMP/jar"
  -A "Mozilla/3.0 (compatible; Kavrilo - Provjera prometa; 1.0)")
curl "${COMMON[@]}" -o /dev/null "$URL/index.php"
curl "${COMMON[@]}" -o "$TMP/page" -F "username=$USER_NAME" -F "passwd=<$TMP/passwd" \
  -F "Submit=Ulaz" "$URL/index.php"
grep -q "Tip korisnika:" "$TMP/page"
curl "${COMMON[@]}" "$URL/adsl_ispis_spajanja.php?textdump=true"

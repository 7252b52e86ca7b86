# Every deb entry of one Debian release (suite CODENAME or CODENAME-*) on a
# debian.org host, read from apt source files given as arguments: deb822 ones
# (NAME.sources) and one-line ones (sources.list, NAME.list). Printed as deb822
# stanzas with Components: contrib, one per URI and key, each entry keeping its
# own Signed-By (apt refuses one source with two keys). Disabled entries, deb-src
# and every other archive are left out.
#   awk -v codename=bookworm -f debian_contrib_sources.awk FILE...
function ours(uri) { return uri ~ /^https?:\/\/([a-z0-9-]+\.)*debian\.org(\/|$)/ }
function ofrelease(suite) { return suite == codename || index(suite, codename "-") == 1 }
function add(uri, suite, signed,  key) {
  if (!ours(uri) || !ofrelease(suite) || ((uri, suite) in seen)) return
  seen[uri, suite] = 1
  key = uri SUBSEP signed
  if (!(key in suites)) { order[++n] = key; uris[key] = uri; keys[key] = signed }
  suites[key] = suites[key] " " suite
}
# deb822: stanzas apart by blank lines; a line starting with a blank
# continues the field before it (a key given inline in Signed-By).
function stanza(  i, j, nu, ns, U, S) {
  if (types ~ /(^|[ \t])deb([ \t]|$)/ && tolower(enabled) != "no") {
    nu = split(f["uris"], U, /[ \t\n]+/); ns = split(f["suites"], S, /[ \t\n]+/)
    for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) if (U[i] != "" && S[j] != "") add(U[i], S[j], f["signed-by"])
  }
  delete f; types = ""; enabled = "yes"; field = ""
}
FNR == 1 { if (NR > 1 && deb822) stanza(); deb822 = FILENAME ~ /\.sources$/; delete f; types = ""; enabled = "yes"; field = "" }
deb822 && /^#/ { next }
deb822 && /^[ \t]*$/ { stanza(); next }
deb822 && /^[ \t]/ { if (field != "") f[field] = f[field] "\n" $0; next }
deb822 {
  field = tolower($0); sub(/:.*/, "", field)
  value = $0; sub(/^[^:]*:[ \t]*/, "", value)
  f[field] = value
  if (field == "types") types = value
  if (field == "enabled") enabled = value
  next
}
# One-line form: deb [options] URI SUITE COMPONENT...
{ sub(/#.*/, "") }
$1 == "deb" {
  i = 2; signed = ""
  if ($2 ~ /^\[/) {
    for (; i <= NF; i++) {
      t = $i; gsub(/[\[\]]/, "", t)
      if (t ~ /^signed-by=/) signed = substr(t, 11)
      if ($i ~ /\]$/) break
    }
    i++
  }
  if (i + 1 <= NF) add($i, $(i + 1), signed)
}
END {
  if (deb822) stanza()
  for (k = 1; k <= n; k++) {
    key = order[k]
    printf "%sTypes: deb\nURIs: %s\nSuites:%s\nComponents: contrib\n", (k > 1 ? "\n" : ""), uris[key], suites[key]
    if (keys[key] != "") printf "Signed-By: %s\n", keys[key]
  }
}

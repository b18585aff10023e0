# Sourced by the fetch scripts. npm_tarball NAME PACKAGE INTEGRITY DIR: packs PACKAGE from the npm
# registry into DIR, checks it against its published sha512 integrity value and prints the tarball's
# path; a mismatch stops the setup before anything is unpacked.
npm_tarball() {
  local name=$1 package=$2 integrity=$3 dir=$4 tarball actual
  (cd "$dir" && npm pack --silent "$package" >/dev/null)
  tarball=$(ls "$dir"/*.tgz)
  actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
  if [ "$actual" != "$integrity" ]; then
    echo "$name: $package integrity mismatch" >&2
    echo "  expected $integrity" >&2
    echo "  got      $actual" >&2
    return 1
  fi
  printf '%s\n' "$tarball"
}

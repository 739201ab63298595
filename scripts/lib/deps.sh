# Installs what the scripts need on a fresh Debian machine, only when it is missing.

ensure_packages() {
  local missing=()
  for p in "$@"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # nodejs from another repository may bring its own npm: do not ask for Debian's then.
  if command -v npm >/dev/null 2>&1; then
    local kept=()
    for p in "${missing[@]}"; do [ "$p" = npm ] || [ "$p" = nodejs ] || kept+=("$p"); done
    missing=("${kept[@]}")
    [ ${#missing[@]} -eq 0 ] && return 0
  fi
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# node_adt from the npm registry: an independent reader of the table format, used as a black box by the tests.
ensure_node_adt() {
  if [ ! -d tests/node_adt/node_modules/node_adt ]; then
    (cd tests/node_adt && npm install --no-audit --no-fund --silent)
  fi
}

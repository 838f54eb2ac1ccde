# Sourced by the tests that serve over TLS: a certificate authority of the test's own, in a folder
# of the test's, and the certificates it issues. fail is set before.
#   make_authority FOLDER                          the authority: FOLDER/ca.pem, its key ca.key
#                                                  and the certificate in DER, ca.der
#   HOST=DNS_NAME issue NAME EXTENSIONS FROM UNTIL NAME.pem and its key NAME.key for DNS_NAME
#                                                  (EXTENSIONS: server), valid from FROM to UNTIL
#                                                  (as date -d reads them)
make_authority() {
  ca=$1
  mkdir -p "$ca/issued"
  cat >"$ca/ca.cnf" <<CONF
[ca]
default_ca = test
[test]
database = $ca/index
new_certs_dir = $ca/issued
serial = $ca/serial
unique_subject = no
default_md = sha256
policy = any
[any]
commonName = supplied
[authority]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
[server]
basicConstraints = CA:FALSE
extendedKeyUsage = serverAuth
subjectAltName = DNS:\${ENV::HOST}
CONF
  : >"$ca/index"
  echo 01 >"$ca/serial"
  HOST="Glintpost test authority" issue ca authority "-10 days" "+10 days"
  openssl x509 -in "$ca/ca.pem" -outform DER -out "$ca/ca.der"
}
issue() {
  local name=$1 extensions=$2 from=$3 until=$4 signer=()
  openssl req -new -newkey rsa:2048 -nodes -subj "/CN=$HOST" -keyout "$ca/$name.key" \
    -out "$ca/$name.csr" 2>/dev/null
  if [ "$extensions" = authority ]; then signer=(-selfsign -keyfile "$ca/$name.key"); else
    signer=(-cert "$ca/ca.pem" -keyfile "$ca/ca.key"); fi
  openssl ca -batch -config "$ca/ca.cnf" -extensions "$extensions" "${signer[@]}" \
    -in "$ca/$name.csr" -out "$ca/$name.pem" -notext \
    -startdate "$(date -u -d "$from" +%Y%m%d%H%M%SZ)" -enddate "$(date -u -d "$until" +%Y%m%d%H%M%SZ)" \
    >/dev/null 2>&1 || fail "openssl cannot issue $name"
}

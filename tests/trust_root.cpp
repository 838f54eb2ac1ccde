// Makes the Wine prefix it runs in trust a certificate authority: adds the certificate (a DER file)
// to the local machine's "Root" store, which only that prefix's programs read.
//   trust_root CERTIFICATE.der
#include <windows.h>
// After windows.h, whose types it uses.
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<char> der{std::istreambuf_iterator<char>(file), {}};
  if (der.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
  if (!store || !CertAddEncodedCertificateToStore(
                    store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                    static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
    std::fprintf(stderr, "cannot add the certificate to the Root store: error %lu\n",
                 GetLastError());
    if (store) CertCloseStore(store, 0);
    return 1;
  }
  CertCloseStore(store, 0);
  return 0;
}

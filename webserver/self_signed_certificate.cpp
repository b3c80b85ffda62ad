/*
 * Builds a self-signed server certificate in memory with OpenSSL and stores it and its key as two
 * PEM files. Each helper reports failure through its return value, so the main function can chain
 * the certificate's steps with && and stop at the first that fails. Both texts are produced before
 * the first file is touched, so a failure while building leaves existing files alone. Owning
 * pointers release the OpenSSL objects on each return path.
 */
#include "webserver/self_signed_certificate.h"

#include "webserver/tls_context.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace vantelo {

namespace {

constexpr long kValidDays = 3650;
constexpr int kSerialBits = 128;

// Takes the free function as a template argument, so the deleter holds no state and each owning
// pointer stays as small as a plain one.
template <typename T, void (*Free)(T*)> struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Memory = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

// The value is in OpenSSL's configuration syntax. The certificate stands as both issuer and
// subject in the context, and "hash" is computed from its public key, which must therefore be set
// before. X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
bool addExtension(X509* certificate, int nid, const QByteArray& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
  if (extension == nullptr) {
    return false;
  }
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

QByteArray alternativeNames(const QStringList& hostNames) {
  QByteArray names;
  QStringList seen;
  for (const QString& name : hostNames + QStringList{QStringLiteral("localhost")}) {
    // Names go into a configuration text: only what a host name can hold.
    const bool plain = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
      return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.');
    });
    if (plain && !seen.contains(name, Qt::CaseInsensitive)) {
      seen << name;
      names += "DNS:" + QUrl::toAce(name) + ',';
    }
  }
  return names + "IP:127.0.0.1,IP:::1";
}

// At most 127 random bits, so the top bit of sixteen bytes stays clear and the serial is a
// positive number without an extra leading byte.
bool randomSerial(X509* certificate) {
  std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>> serial(BN_new());
  return serial && BN_rand(serial.get(), kSerialBits - 1, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
         BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr;
}

QByteArray pemOf(const std::function<int(BIO*)>& write) {
  Memory memory(BIO_new(BIO_s_mem()));
  if (!memory || write(memory.get()) != 1) {
    return {};
  }
  char* data = nullptr;
  const long length = BIO_get_mem_data(memory.get(), &data);
  // The bytes belong to the memory BIO, which is freed on return, so they are copied out.
  return QByteArray(data, static_cast<qsizetype>(length));
}

QString writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions) {
  QSaveFile file(path);
  // Permissions are set before the bytes are written, so the key never lies in a file open to
  // others.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions) ||
      file.write(bytes) != bytes.size() || !file.commit()) {
    return QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
  }
  return {};
}

} // namespace

QString makeSelfSignedCertificate(const QString& certificateFile, const QString& keyFile,
                                  const QStringList& hostNames) {
  const Key key(EVP_EC_gen("P-256"));
  const Certificate certificate(X509_new());
  if (!key || !certificate) {
    return QStringLiteral("No key could be made: %1").arg(takeTlsErrors());
  }
  X509* cert = certificate.get();
  const QByteArray subject =
      (hostNames.isEmpty() ? QStringLiteral("localhost") : hostNames.first()).toUtf8().left(64);
  X509_NAME* name = X509_get_subject_name(cert);
  // The order matters: the issuer copies the subject once its CN is in, and the signature comes
  // last because it covers everything before it. Version 2 is how X.509 encodes v3, which
  // extensions need. Starting 60 seconds in the past lets clients with slightly slow clocks accept
  // it.
  const bool made =
      X509_set_version(cert, 2) == 1 && randomSerial(cert) &&
      X509_gmtime_adj(X509_getm_notBefore(cert), -60) != nullptr &&
      X509_gmtime_adj(X509_getm_notAfter(cert), kValidDays * 24 * 60 * 60) != nullptr &&
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(subject.constData()),
                                 static_cast<int>(subject.size()), -1, 0) == 1 &&
      X509_set_issuer_name(cert, name) == 1 && X509_set_pubkey(cert, key.get()) == 1 &&
      addExtension(cert, NID_basic_constraints, "critical,CA:FALSE") &&
      addExtension(cert, NID_key_usage, "critical,digitalSignature") &&
      addExtension(cert, NID_ext_key_usage, "serverAuth") &&
      addExtension(cert, NID_subject_key_identifier, "hash") &&
      addExtension(cert, NID_subject_alt_name, alternativeNames(hostNames)) &&
      X509_sign(cert, key.get(), EVP_sha256()) > 0;
  if (!made) {
    return QStringLiteral("No certificate could be made: %1").arg(takeTlsErrors());
  }
  const QByteArray keyPem = pemOf([&key](BIO* out) {
    // No cipher is given, so the key is stored unencrypted and only the file's permissions protect
    // it.
    return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  const QByteArray certificatePem =
      pemOf([cert](BIO* out) { return PEM_write_bio_X509(out, cert); });
  // The key first: a certificate without its key would be found and fail to load.
  if (QString failure = writeFile(keyFile, keyPem, QFile::ReadOwner | QFile::WriteOwner);
      !failure.isEmpty()) {
    return failure;
  }
  return writeFile(certificateFile, certificatePem,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace vantelo

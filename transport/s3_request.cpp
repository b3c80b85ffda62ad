/*
 * Builds signed S3 requests, runs them through libcurl and turns the answer into a plain response
 * structure. For each request, an exchange record on the stack links the body to send, the
 * response to fill and the cancel flag; libcurl's callbacks work through it while the transfer
 * runs. The easy handle outlives the requests, so its options are reset at the start, and pointers
 * to local data are withdrawn at the end. The path and query encoders produce the text that is
 * both sent and signed, so a change to them changes the signature too.
 */
#include "transport/s3_request.h"

#include <QXmlStreamReader>

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

namespace vantelo {

namespace {

// Takes an unsigned char because std::isalnum is undefined for negative values, which bytes above
// 0x7F can be as plain char.
bool isUnreserved(unsigned char c) {
  return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

// Works on bytes, not characters: "é" in UTF-8 is C3 A9 and becomes "%C3%A9". The high four bits
// pick the first digit, the low four the second.
std::string percentEncode(std::string_view text, bool keepSlash) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte) || (keepSlash && c == '/')) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

/// What a request's callbacks read and fill while it runs.
struct Exchange {
  // The pointers are borrowed; what they point to has to live until the transfer has ended.
  const QByteArray* Upload = nullptr;
  qsizetype Sent = 0;
  qsizetype MaxResponseBytes = 0;
  S3Response* Response = nullptr;
  const std::atomic<bool>* Cancelled = nullptr;
};

// Copies the next piece of the body and moves Sent on. With 40000 bytes in all, 32768 sent and
// room for 16384, it hands over the last 7232; the call after that returns 0, which libcurl takes
// as the end.
size_t readBody(char* buffer, size_t size, size_t count, void* data) {
  auto* exchange = static_cast<Exchange*>(data);
  const qsizetype left = exchange->Upload->size() - exchange->Sent;
  const auto length = static_cast<qsizetype>(std::min(size * count, static_cast<size_t>(left)));
  std::copy_n(exchange->Upload->constData() + exchange->Sent, length, buffer);
  exchange->Sent += length;
  return static_cast<size_t>(length);
}

/// libcurl rewinds the body when it sends it again (after a redirect or a connection it found
/// closed).
int seekBody(void* data, curl_off_t offset, int origin) {
  auto* exchange = static_cast<Exchange*>(data);
  // An offset equal to the size is valid and leaves nothing to send.
  if (origin != SEEK_SET || offset < 0 || offset > exchange->Upload->size()) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  exchange->Sent = static_cast<qsizetype>(offset);
  return CURL_SEEKFUNC_OK;
}

size_t writeBody(char* buffer, size_t size, size_t count, void* data) {
  auto* exchange = static_cast<Exchange*>(data);
  QByteArray& body = exchange->Response->Body;
  // With a bound of 65536 and 60000 bytes kept, only 5536 of the next piece are stored.
  const auto room =
      static_cast<size_t>(std::max<qsizetype>(0, exchange->MaxResponseBytes - body.size()));
  body.append(buffer, static_cast<qsizetype>(std::min(size * count, room)));
  // The full count is reported even when bytes were dropped, since a smaller one would make
  // libcurl fail the transfer with a write error.
  return size * count;
}

/// The value of `line` when it is the header `name` (case folded), else empty.
std::string headerValue(std::string_view line, std::string_view name) {
  // The length test comes first, so that reading the character after the name stays within the
  // line.
  if (line.size() <= name.size() || line[name.size()] != ':' ||
      !std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
      })) {
    return {};
  }
  // libcurl passes the line with its CR LF, which goes together with the blanks around the value.
  // An empty value looks the same to the caller as a different header.
  std::string_view value = line.substr(name.size() + 1);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!value.empty() && blank(value.front())) {
    value.remove_prefix(1);
  }
  while (!value.empty() && blank(value.back())) {
    value.remove_suffix(1);
  }
  return std::string(value);
}

// libcurl calls this once per complete header line, without a terminating zero, hence the view
// with an explicit length. The status line matches neither name and passes through.
size_t readHeader(char* buffer, size_t size, size_t count, void* data) {
  auto* response = static_cast<Exchange*>(data)->Response;
  const std::string_view line(buffer, size * count);
  if (std::string etag = headerValue(line, "ETag"); !etag.empty()) {
    etag.erase(std::remove(etag.begin(), etag.end(), '"'), etag.end());
    response->ETag = etag;
  }
  if (std::string type = headerValue(line, "Content-Type"); !type.empty()) {
    response->ContentType = type;
  }
  return size * count;
}

// A value other than 0 makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK.
int checkCancelled(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Exchange*>(data)->Cancelled->load() ? 1 : 0;
}

/// The Code and Message of an S3 error body.
void readError(S3Response& response) {
  QXmlStreamReader xml(response.Body);
  // Not skipping "Error" makes the next call step into its children, which may come in any order.
  // Other elements are skipped whole, so a nested "Code" is not mistaken for the store's. A body
  // that is not XML ends the loop and leaves both texts empty.
  while (xml.readNextStartElement()) {
    if (xml.name() == QLatin1String("Error")) {
      continue; // into it
    }
    if (xml.name() == QLatin1String("Code")) {
      response.ErrorCode = xml.readElementText().toStdString();
    } else if (xml.name() == QLatin1String("Message")) {
      response.ErrorMessage = xml.readElementText().toStdString();
    } else {
      xml.skipCurrentElement();
    }
  }
}

/// OpenSSL's digests use the processor's SHA and vector instructions, several times faster than
/// a portable implementation on a picture of some megabytes.
QByteArray digestOf(const QByteArray& body, const EVP_MD* kind) {
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(body.constData(), static_cast<size_t>(body.size()), value, &length, kind,
                 nullptr) != 1) {
    // A failed digest comes back as an empty array, not as an error.
    return {};
  }
  return QByteArray(reinterpret_cast<const char*>(value), static_cast<qsizetype>(length));
}

} // namespace

std::string s3EncodePath(std::string_view text) {
  return percentEncode(text, true);
}

// The list is taken by value and encoded in place before sorting, since the order is that of the
// encoded names. The pairs prefix = "a/b" and list-type = "2" give "list-type=2&prefix=a%2Fb".
std::string s3CanonicalQuery(std::vector<std::pair<std::string, std::string>> parameters) {
  for (auto& [name, value] : parameters) {
    name = percentEncode(name, false);
    value = percentEncode(value, false);
  }
  std::sort(parameters.begin(), parameters.end());
  std::string query;
  for (const auto& [name, value] : parameters) {
    if (!query.empty()) {
      query += '&';
    }
    query.append(name).append(1, '=').append(value);
  }
  return query;
}

QByteArray s3Md5(const QByteArray& body) {
  return digestOf(body, EVP_md5());
}

std::string s3Sha256Hex(const QByteArray& body) {
  return digestOf(body, EVP_sha256()).toHex().toStdString();
}

void S3Connection::EasyDeleter::operator()(CURL* handle) const {
  curl_easy_cleanup(handle);
}

// Members are built in declaration order, so Transfer exists before curl_easy_init runs, and the
// handle is cleaned up before Transfer goes.
S3Connection::S3Connection() : Handle(curl_easy_init()) {}

S3Connection::~S3Connection() = default;

// Blocks until the transfer ends. Failures are reported in the response: CurlCode for the
// transport, Status for the store's answer, so callers have to look at both.
S3Response S3Connection::perform(const S3Signer& signer, const S3Request& request) {
  S3Response response;
  CURL* handle = Handle.get();
  // A reset keeps the connection cache: the next request to the store reuses the connection.
  curl_easy_reset(handle);
  Exchange exchange{&request.Body, 0, request.MaxResponseBytes, &response, &Cancelled};
  const bool put = request.Method == "PUT";
  // libcurl 7.88 neither sends this header nor hashes an upload; it signs the value given here
  // as the payload's hash, and the store checks the body against it.
  std::vector<std::string> lines{"x-amz-content-sha256: " +
                                 (!request.PayloadHash.empty()
                                      ? request.PayloadHash
                                      : s3Sha256Hex(put ? request.Body : QByteArray()))};
  if (!request.ContentType.empty()) {
    lines.push_back("Content-Type: " + request.ContentType);
  }
  lines.insert(lines.end(), request.Headers.begin(), request.Headers.end());
  Slist headers;
  // curl_slist_append returns the head of the list, normally the one it was given. The pointer has
  // to be released first, or reset would free the list just extended.
  for (const std::string& line : lines) {
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  }
  // Gives for example "aws:amz:us-east-1:s3"; the access and secret key reach the signer as user
  // name and password below.
  const std::string scope = "aws:amz:" + signer.Region + ':' + signer.Service;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_AWS_SIGV4, scope.c_str());
  curl_easy_setopt(handle, CURLOPT_USERNAME, signer.AccessKey.c_str());
  curl_easy_setopt(handle, CURLOPT_PASSWORD, signer.SecretKey.c_str());
  // libcurl keeps only the pointer to the list, as it does for the error buffer, so both have to
  // outlive the transfer.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  // Keeps libcurl from using signals for time-outs, which are unsuitable in a program with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, request.ConnectTimeoutSeconds);
  // Less than one byte per second for the stall time ends the transfer. There is no limit on the
  // total time, so a slow upload that keeps moving goes on.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, request.StallTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &readHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &writeBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &checkCancelled);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
  // Without this libcurl would not call checkCancelled, and cancel would have no effect on a
  // running transfer.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  if (!request.CAFile.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, request.CAFile.c_str());
  }
  if (put) {
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &readBody);
    curl_easy_setopt(handle, CURLOPT_READDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, &seekBody);
    curl_easy_setopt(handle, CURLOPT_SEEKDATA, &exchange);
    // The known size goes out as the content length, and tells libcurl how many bytes to expect
    // from readBody.
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE,
                     static_cast<curl_off_t>(request.Body.size()));
  } else if (request.Method == "HEAD") {
    // An answer to HEAD has no body; without this option libcurl would wait for one.
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else if (request.Method != "GET") {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  }
  response.CurlCode = Transfer.perform(handle);
  if (response.CurlCode != CURLE_OK) {
    // The buffer holds the more detailed text, but libcurl does not fill it for each failure; the
    // general text of the code stands in then.
    response.CurlError = errorText[0] != '\0'
                             ? std::string(errorText)
                             : curl_easy_strerror(static_cast<CURLcode>(response.CurlCode));
  }
  // Asked for after a failure too; the status stays 0 when no answer arrived.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.Status);
  if (response.Status >= 300) {
    readError(response);
  }
  // Nothing of this request may be read by libcurl after it: the next one sets its own.
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
  return response;
}

} // namespace vantelo

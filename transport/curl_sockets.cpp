/*
 * Keeps a locked set of the socket numbers libcurl has open, so that another thread can shut them
 * all down. watch() points a handle's callbacks at the two free functions here, which cast the
 * data pointer back to the object and pass the call on to the member that adds or removes a
 * number.
 */
#include "transport/curl_sockets.h"

#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

namespace vantelo {

namespace {

curl_socket_t OpenSocket(void* sockets, curlsocktype, curl_sockaddr* address) {
  return static_cast<CurlSockets*>(sockets)->openSocket(address->family, address->socktype,
                                                        address->protocol);
}

int CloseSocket(void* sockets, curl_socket_t socket) {
  return static_cast<CurlSockets*>(sockets)->closeSocket(socket);
}

} // namespace

void CurlSockets::watch(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
  curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket);
  curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, this);
}

void CurlSockets::shutDownAll() {
  const std::lock_guard lock(Mutex);
  // Shut down but neither closed nor forgotten: libcurl still uses these numbers and closes each
  // through closeSocket.
  for (const int socket : Open) {
    ::shutdown(socket, SHUT_RDWR);
  }
}

int CurlSockets::openSocket(int family, int type, int protocol) {
  // SOCK_CLOEXEC keeps the socket from being inherited by programs the process starts.
  const int socket = ::socket(family, type | SOCK_CLOEXEC, protocol);
  if (socket >= 0) {
    const std::lock_guard lock(Mutex);
    Open.insert(socket);
  }
  return socket >= 0 ? socket : CURL_SOCKET_BAD;
}

int CurlSockets::closeSocket(int socket) {
  // Forgotten and closed under the lock: a shutdown never reaches a number reused meanwhile.
  const std::lock_guard lock(Mutex);
  Open.erase(socket);
  return ::close(socket);
}

} // namespace vantelo

// Non-blocking IPv4 sockets for the connection library: stream and datagram sockets, a
// poll() loop that reports readiness as the library's socket events, the local addresses,
// and the error numbers and texts the library reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kov::platform {

// Socket events as the connection library numbers them (one bit each).
inline constexpr std::uint32_t kSocketRead = 1;
inline constexpr std::uint32_t kSocketWrite = 2;
inline constexpr std::uint32_t kSocketAccept = 8;
inline constexpr std::uint32_t kSocketConnect = 16;
inline constexpr std::uint32_t kSocketClose = 32;

// Error numbers the library reports (the classic socket numbering).
inline constexpr int kSocketWouldBlock = 10035;
inline constexpr int kSocketAddressInUse = 10048;
inline constexpr int kSocketAddressNotAvailable = 10049;
inline constexpr int kSocketConnectionRefused = 10061;

inline constexpr std::uint16_t kDefaultTcpPort = 1791;
inline constexpr std::size_t kMaxDatagramBytes = 1028;
inline constexpr int kSocketBufferBytes = 8192;
inline constexpr int kListenBacklog = 5;
inline constexpr std::size_t kMaxLocalAddresses = 3;
inline constexpr std::size_t kMaxRegisteredSockets = 64;

// An IPv4 address in host byte order.
using Ipv4 = std::uint32_t;

inline constexpr Ipv4 ipv4(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (Ipv4(a & 255u) << 24) | (Ipv4(b & 255u) << 16) | (Ipv4(c & 255u) << 8) | Ipv4(d & 255u);
}

// "a.b.c.d"; parsing accepts only four decimal parts of 0..255.
std::string ipv4Text(Ipv4 address);
std::optional<Ipv4> parseIpv4(const std::string& text);

// The port a setting names; 0 stands for the default port.
inline constexpr std::uint16_t tcpPortOrDefault(std::uint32_t setting) {
  return setting == 0 || setting > 0xFFFFu ? kDefaultTcpPort : static_cast<std::uint16_t>(setting);
}

// The directed broadcast address of a local address by its address class.
Ipv4 classBroadcastAddress(Ipv4 local);

// The host's IPv4 addresses, loopback last, at most three; when `named` is a valid address
// it is the only one (so several copies can run on one machine as 127.0.0.1, .2, ...).
std::vector<Ipv4> localAddresses(const std::string& named = {});

// The library's number for an errno value (EWOULDBLOCK is 10035 and so on).
int socketErrorNumber(int posixErrno);
// The text of a library error number: a sentence or name from the table, the number itself
// for numbers of the ranges without an entry, "Unknown socket error number N" outside them.
std::string socketErrorText(int number);

// "Severity: context: text", or with the source place and number for the internal
// severities 3 and 4.
std::string formatSocketError(int number, const std::string& context, int severity, const std::string& file, int line);

// The library's timer interval for a wanted one: an interval whose remainder modulo the
// 54 ms clock tick is below half a tick is shortened by that remainder plus 1 (100 stays).
inline constexpr int kLibraryTimerId = 1;
inline constexpr int libraryTimerInterval(int wantedMs) {
  const int remainder = wantedMs % 54;
  return remainder < 27 ? wantedMs - remainder - 1 : wantedMs;
}

// An owned, non-blocking socket. All operations return the library error number on failure
// (0 on success); would-block is kSocketWouldBlock.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : _fd(fd) {}
  ~Socket() { close(); }
  Socket(Socket&& other) noexcept : _fd(other._fd) { other._fd = -1; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // A listening TCP socket bound to address:port (backlog 5).
  static Socket listenTcp(Ipv4 address, std::uint16_t port, int* error);
  // A TCP socket connecting to address:port; the connection completes with kSocketConnect.
  // `from`, when not 0, is the local address to bind first.
  static Socket connectTcp(Ipv4 address, std::uint16_t port, Ipv4 from, int* error);
  // A UDP socket with broadcasting allowed bound to address:port.
  static Socket openUdp(Ipv4 address, std::uint16_t port, int* error);

  bool valid() const { return _fd >= 0; }
  int fd() const { return _fd; }
  // Closes at once, discarding unsent data (linger 0); a graceful close lets what was
  // sent last (a refusal, a final text) reach the peer first.
  void close(bool graceful = false);

  // The accepted connection (invalid with *error set when none waits).
  Socket accept(Ipv4* peer, int* error);
  // Bytes sent (>= 0) or -error.
  long send(const void* bytes, std::size_t n);
  // Bytes received, 0 at an orderly close, or -error.
  long receive(void* bytes, std::size_t n);
  long sendTo(const void* bytes, std::size_t n, Ipv4 address, std::uint16_t port);
  long receiveFrom(void* bytes, std::size_t n, Ipv4* address, std::uint16_t* port);
  // The pending error of a connecting socket (0 when connected).
  int pendingError() const;
  std::uint16_t localPort() const;

 private:
  int _fd = -1;
};

// The registered sockets and their handlers, turning poll() readiness into events. The
// write event fires once after a connect and then once per armWrite(), as a sender needs it
// only after a send would have blocked.
class SocketPoller {
 public:
  // A handler gets the socket, the event and an error number; returning false closes it.
  using Handler = std::function<bool(int fd, std::uint32_t event, int error)>;
  enum Kind { kDatagram = 1, kStream = 2, kListening = 3, kConnecting = 4 };

  // Fails when 64 sockets are registered already or the socket is registered.
  bool registerSocket(int fd, Kind kind, Handler handler);
  void unregisterSocket(int fd);
  void armWrite(int fd);
  std::size_t size() const { return _entries.size(); }

  // Waits up to timeoutMs for readiness and runs the handlers; returns the events delivered.
  // Sockets a handler refused are unregistered and reported to `onClosed`.
  int poll(int timeoutMs);
  std::function<void(int fd)> onClosed;

 private:
  struct Entry {
    int fd;
    Kind kind;
    bool wantWrite;
    Handler handler;
  };
  Entry* find(int fd);
  std::vector<Entry> _entries;
};

}  // namespace kov::platform

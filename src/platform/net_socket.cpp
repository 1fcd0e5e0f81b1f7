/*
 * Wraps non-blocking IPv4 sockets and a poll loop behind Winsock-style error numbers. Addresses
 * and ports are kept in host byte order and are swapped only where they enter or leave a system
 * call. The factories return an invalid socket and an error number on failure, while transfers
 * return a byte count or the negated number. The poller turns readiness into handler calls, and
 * because a handler may change the list of registered sockets, it finds the entry again by
 * descriptor after each call.
 */
#include "platform/net_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace kov::platform {

namespace {

sockaddr_in socketAddress(Ipv4 address, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(address);
  return sa;
}

// Must be called straight after the failing call, before another one can overwrite errno.
int lastError() { return socketErrorNumber(errno); }

// Reading SO_ERROR also clears it, so a second call reports 0 unless a new error has come up.
int pendingSocketError(int fd) {
  int value = 0;
  socklen_t length = sizeof value;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &value, &length) != 0) return lastError();
  return socketErrorNumber(value);
}

// A new non-blocking IPv4 socket with buffers of at least 8 KB, or -1 with *error set.
int newSocket(int type, int* error) {
  const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = lastError();
    return -1;
  }
  // Buffers are only ever raised, never shrunk. A refused request is ignored, and the socket is
  // then used with what the system gave it.
  for (const int option : {SO_SNDBUF, SO_RCVBUF}) {
    int size = 0;
    socklen_t length = sizeof size;
    if (::getsockopt(fd, SOL_SOCKET, option, &size, &length) != 0 || size < kSocketBufferBytes) {
      const int wanted = kSocketBufferBytes;
      (void)::setsockopt(fd, SOL_SOCKET, option, &wanted, sizeof wanted);
    }
  }
  return fd;
}

bool bindTo(int fd, Ipv4 address, std::uint16_t port, int* error) {
  // Has to be set before bind to have an effect; it lets a port be taken again while old
  // connections on it still linger.
  const int yes = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const sockaddr_in sa = socketAddress(address, port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    *error = lastError();
    return false;
  }
  return true;
}

struct ErrorEntry {
  int number;
  const char* text;
};

// Names of the standard errors; the ones a player may meet carry a sentence.
constexpr std::array kErrorTexts{
    ErrorEntry{10004, "WSAEINTR"},
    ErrorEntry{10009, "WSAEBADF"},
    ErrorEntry{10013, "WSAEACCES"},
    ErrorEntry{10014, "WSAEFAULT"},
    ErrorEntry{10022, "WSAEINVAL"},
    ErrorEntry{10024, "WSAEMFILE"},
    ErrorEntry{10035, "WSAEWOULDBLOCK"},
    ErrorEntry{10036, "WSAEINPROGRESS"},
    ErrorEntry{10037, "WSAEALREADY"},
    ErrorEntry{10038, "WSAENOTSOCK"},
    ErrorEntry{10039, "WSAEDESTADDRREQ"},
    ErrorEntry{10040, "WSAEMSGSIZE"},
    ErrorEntry{10041, "WSAEPROTOTYPE"},
    ErrorEntry{10042, "WSAENOPROTOOPT"},
    ErrorEntry{10043, "WSAEPROTONOSUPPORT"},
    ErrorEntry{10044, "WSAESOCKTNOSUPPORT"},
    ErrorEntry{10045, "WSAEOPNOTSUPP"},
    ErrorEntry{10046, "WSAEPFNOSUPPORT"},
    ErrorEntry{10047, "WSAEAFNOSUPPORT"},
    ErrorEntry{10048, "Requested IPX socket or TCP port is already in use"},
    ErrorEntry{10049, "The address asked for is not an address of this machine. (WSAEADDRNOTAVAIL)"},
    ErrorEntry{10050, "The network is down. (WSAENETDOWN)"},
    ErrorEntry{10051, "The network cannot be reached from this machine. (WSAENETUNREACH)"},
    ErrorEntry{10052, "WSAENETRESET"},
    ErrorEntry{10053, "The connection was dropped by this machine. (WSAECONNABORTED)"},
    ErrorEntry{10054, "The connection was reset by the other side. (WSAECONNRESET)"},
    ErrorEntry{10055, "WSAENOBUFS"},
    ErrorEntry{10056, "WSAEISCONN"},
    ErrorEntry{10057, "WSAENOTCONN"},
    ErrorEntry{10058, "WSAESHUTDOWN"},
    ErrorEntry{10060, "Attempt to connect timed out without establishing a connection. (WSAETIMEDOUT)"},
    ErrorEntry{10061, "The attempt to connect was forcefully rejected. (WSAECONNREFUSED)"},
    ErrorEntry{10064, "WSAEHOSTDOWN"},
    ErrorEntry{10065, "WSAEHOSTUNREACH"},
    ErrorEntry{10091, "WSASYSNOTREADY"},
    ErrorEntry{10092, "WSAVERNOTSUPPORTED"},
    ErrorEntry{10093, "WSANOTINITIALISED"},
    ErrorEntry{10101, "WSAEDISCON"},
    ErrorEntry{11001, "WSAHOST_NOT_FOUND"},
    ErrorEntry{11002, "WSATRY_AGAIN"},
    ErrorEntry{11003, "WSANO_RECOVERY"},
    ErrorEntry{11004, "WSANO_DATA"},
};

}  // namespace

std::string ipv4Text(Ipv4 address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 255u, (address >> 16) & 255u,
                (address >> 8) & 255u, address & 255u);
  return text;
}

std::optional<Ipv4> parseIpv4(const std::string& text) {
  Ipv4 result = 0;
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    unsigned value = 0;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
      value = value * 10 + unsigned(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    result = (result << 8) | value;
  }
  if (at != text.size()) return std::nullopt;
  return result;
}

Ipv4 classBroadcastAddress(Ipv4 local) {
  Ipv4 mask = 0xFF000000u;
  if ((local >> 29) == 6u) {
    mask = 0xFFFFFF00u;
  } else if ((local >> 30) == 2u) {
    mask = 0xFFFF0000u;
  }
  return (local & mask) | ~mask;
}

// A valid numeric address is returned alone, without a check that this machine has it. Any other
// text is ignored and the interfaces that are up are listed instead, each address once. The result
// always has at least one entry.
std::vector<Ipv4> localAddresses(const std::string& named) {
  if (!named.empty()) {
    if (const std::optional<Ipv4> address = parseIpv4(named)) return {*address};
  }
  std::vector<Ipv4> found;
  std::vector<Ipv4> loopback;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
      // An interface may have no address at all, so the null test must come before the family is
      // read.
      if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)) continue;
      const Ipv4 address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
      std::vector<Ipv4>& into = (entry->ifa_flags & IFF_LOOPBACK) ? loopback : found;
      if (std::find(into.begin(), into.end(), address) == into.end()) into.push_back(address);
    }
    ::freeifaddrs(list);
  }
  // Loopback goes last, so callers see real interfaces first and the limit below cuts loopback
  // addresses before the others.
  found.insert(found.end(), loopback.begin(), loopback.end());
  if (found.empty()) found.push_back(ipv4(127, 0, 0, 1));
  if (found.size() > kMaxLocalAddresses) found.resize(kMaxLocalAddresses);
  return found;
}

int socketErrorNumber(int posixErrno) {
  switch (posixErrno) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: case ENFILE: return 10024;
#if EAGAIN != EWOULDBLOCK
    // Compiled only where the two values differ; equal ones would be duplicate case labels.
    case EAGAIN:
#endif
    case EWOULDBLOCK: return kSocketWouldBlock;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return kSocketAddressInUse;
    case EADDRNOTAVAIL: return kSocketAddressNotAvailable;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    // Writing to a connection that is already gone is reported like a reset by the other side.
    case ECONNRESET: case EPIPE: return 10054;
    case ENOBUFS: case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return kSocketConnectionRefused;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    // ENOENT, which is 2 on Linux, becomes 12002, a number socketErrorText calls unknown.
    default: return 12000 + posixErrno;  // outside the table: reported as unknown
  }
}

// Numbers outside the two ranges are called unknown. Numbers inside them without an entry, such as
// 10059, come back as bare digits.
std::string socketErrorText(int number) {
  const bool inTable = (number >= 10000 && number <= 10101) || (number >= 11001 && number <= 11004);
  if (!inTable) return "Unknown socket error number " + std::to_string(number);
  for (const ErrorEntry& entry : kErrorTexts) {
    if (entry.number == number) return entry.text;
  }
  return std::to_string(number);
}

// Severities 0 to 4 pick a name, and others get a fixed text instead of an index out of bounds.
// Only the two internal severities, 3 and 4, add file, line and number. Severity 1 with context
// "join" and number 10050 gives "Error: join: The network is down. (WSAENETDOWN)".
std::string formatSocketError(int number, const std::string& context, int severity, const std::string& file, int line) {
  static constexpr std::array<const char*, 5> kSeverityNames{"Warning", "Error", "Fatal Error", "Internal Error",
                                                             "Fatal Internal Error"};
  const char* severityName =
      severity >= 0 && severity < int(kSeverityNames.size()) ? kSeverityNames[std::size_t(severity)] : "Bad Error Severity level";
  const std::string text = socketErrorText(number);
  if (severity == 3 || severity == 4)
    return std::string(severityName) + ": " + file + ":" + std::to_string(line) + " : " + context + ": (" +
           std::to_string(number) + ")" + text;
  return std::string(severityName) + ": " + context + ": " + text;
}

// Closes the descriptor held so far, then takes over the other one and leaves the source invalid,
// so a descriptor has one owner. Without the self test, assigning a socket to itself would close
// it.
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    _fd = other._fd;
    other._fd = -1;
  }
  return *this;
}

// Does nothing on an invalid socket, so repeated calls do no harm. A close that is not graceful
// turns lingering on with a zero timeout, which makes TCP throw away unsent data and reset the
// connection.
void Socket::close(bool graceful) {
  if (_fd < 0) return;
  if (!graceful) {
    const linger abortive{1, 0};
    (void)::setsockopt(_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  }
  ::close(_fd);
  _fd = -1;
}

Socket Socket::listenTcp(Ipv4 address, std::uint16_t port, int* error) {
  int ignored = 0;
  // Points a null error at a local, so the code below can write through it without testing; 0
  // stays there on success.
  if (!error) error = &ignored;
  *error = 0;
  Socket socket(newSocket(SOCK_STREAM, error));
  if (!socket.valid()) return socket;
  if (!bindTo(socket._fd, address, port, error)) return Socket();
  if (::listen(socket._fd, kListenBacklog) != 0) {
    *error = lastError();
    return Socket();
  }
  return socket;
}

// Usually returns before the connection exists. A valid socket only means that the attempt has
// started; registering it as kConnecting lets the poller report the outcome. A nonzero from fixes
// the local address, with the port left to the system.
Socket Socket::connectTcp(Ipv4 address, std::uint16_t port, Ipv4 from, int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  *error = 0;
  Socket socket(newSocket(SOCK_STREAM, error));
  if (!socket.valid()) return socket;
  const int yes = 1;
  (void)::setsockopt(socket._fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  if (from != 0) {
    const sockaddr_in local = socketAddress(from, 0);
    if (::bind(socket._fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      *error = lastError();
      return Socket();
    }
  }
  const sockaddr_in sa = socketAddress(address, port);
  // A non-blocking connect normally fails with EINPROGRESS, which is the expected start and not an
  // error.
  if (::connect(socket._fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
    *error = lastError();
    return Socket();
  }
  return socket;
}

Socket Socket::openUdp(Ipv4 address, std::uint16_t port, int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  *error = 0;
  Socket socket(newSocket(SOCK_DGRAM, error));
  if (!socket.valid()) return socket;
  // Without this option the system refuses datagrams sent to a broadcast address.
  const int yes = 1;
  (void)::setsockopt(socket._fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
  if (!bindTo(socket._fd, address, port, error)) return Socket();
  return socket;
}

Socket Socket::accept(Ipv4* peer, int* error) {
  sockaddr_in sa{};
  socklen_t length = sizeof sa;
  // The flags are passed again because on Linux an accepted socket does not inherit the
  // non-blocking mode. With nobody waiting, the error is kSocketWouldBlock.
  const int fd = ::accept4(_fd, reinterpret_cast<sockaddr*>(&sa), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    if (error) *error = lastError();
    return Socket();
  }
  if (error) *error = 0;
  if (peer) *peer = ntohl(sa.sin_addr.s_addr);
  const int yes = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return Socket(fd);
}

// May take fewer bytes than asked, so the caller has to keep the rest. MSG_NOSIGNAL turns a write
// to a closed connection into an error return; otherwise SIGPIPE would end the process by default.
long Socket::send(const void* bytes, std::size_t n) {
  const ssize_t sent = ::send(_fd, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  return sent < 0 ? -long(lastError()) : long(sent);
}

// On a stream, 0 for a nonempty buffer means that the other side has finished sending; having no
// data yet comes back as the negated would-block number.
long Socket::receive(void* bytes, std::size_t n) {
  const ssize_t got = ::recv(_fd, bytes, n, MSG_DONTWAIT);
  return got < 0 ? -long(lastError()) : long(got);
}

long Socket::sendTo(const void* bytes, std::size_t n, Ipv4 address, std::uint16_t port) {
  // Oversized datagrams are refused before the system call, with the number that stands for
  // WSAEMSGSIZE.
  if (n > kMaxDatagramBytes) return -10040;
  const sockaddr_in sa = socketAddress(address, port);
  const ssize_t sent =
      ::sendto(_fd, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  return sent < 0 ? -long(lastError()) : long(sent);
}

// Each call takes one datagram; what does not fit into n bytes is lost. The sender is written only
// on success.
long Socket::receiveFrom(void* bytes, std::size_t n, Ipv4* address, std::uint16_t* port) {
  sockaddr_in sa{};
  socklen_t length = sizeof sa;
  const ssize_t got = ::recvfrom(_fd, bytes, n, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &length);
  if (got < 0) return -long(lastError());
  if (address) *address = ntohl(sa.sin_addr.s_addr);
  if (port) *port = ntohs(sa.sin_port);
  return long(got);
}

int Socket::pendingError() const { return pendingSocketError(_fd); }

// Tells which port the system chose after binding to port 0. A result of 0 means that there is no
// port or the query failed.
std::uint16_t Socket::localPort() const {
  sockaddr_in sa{};
  socklen_t length = sizeof sa;
  if (::getsockname(_fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) return 0;
  return ntohs(sa.sin_port);
}

// The pointer holds only until the list changes, so it must not be kept across a handler call.
SocketPoller::Entry* SocketPoller::find(int fd) {
  for (Entry& entry : _entries) {
    if (entry.fd == fd) return &entry;
  }
  return nullptr;
}

// Each descriptor may appear once, since all lookups go by it. Refuses negative and duplicate
// descriptors as well as any beyond the limit.
bool SocketPoller::registerSocket(int fd, Kind kind, Handler handler) {
  if (fd < 0 || _entries.size() >= kMaxRegisteredSockets || find(fd)) return false;
  // Write interest starts off; an idle stream is nearly always writable and would otherwise wake
  // each poll.
  _entries.push_back(Entry{fd, kind, false, std::move(handler)});
  return true;
}

// Only ends the watching: the descriptor stays open and onClosed is not called.
void SocketPoller::unregisterSocket(int fd) {
  std::erase_if(_entries, [fd](const Entry& entry) { return entry.fd == fd; });
}

// Asks for one write event; the poller clears the request before delivering it, so a sender with
// data left must arm again. Unknown descriptors are ignored.
void SocketPoller::armWrite(int fd) {
  if (Entry* entry = find(fd)) entry->wantWrite = true;
}

// Waits once, then handles the ready sockets from a snapshot, so sockets registered by a handler
// wait for the next call. Returns the number of handler calls, which may be two for one socket,
// and 0 after a timeout or a failed wait.
int SocketPoller::poll(int timeoutMs) {
  std::vector<pollfd> fds;
  fds.reserve(_entries.size());
  for (const Entry& entry : _entries) {
    short events = 0;
    switch (entry.kind) {
      case kDatagram:
      case kStream: events = short(POLLIN | (entry.wantWrite ? POLLOUT : 0)); break;
      case kListening: events = POLLIN; break;
      case kConnecting: events = POLLOUT; break;
    }
    fds.push_back(pollfd{entry.fd, events, 0});
  }
  if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return 0;

  int delivered = 0;
  for (const pollfd& ready : fds) {
    if (ready.revents == 0) continue;
    // Handlers may register or drop sockets, so each entry is looked up afresh.
    const auto deliver = [&](std::uint32_t event, int error) {
      Entry* entry = find(ready.fd);
      if (!entry) return false;
      const Handler handler = entry->handler;  // the entry may go while it runs
      ++delivered;
      // A handler that returns false gives up its socket: it is unregistered and onClosed is told,
      // even if the handler has already unregistered it.
      if (handler(ready.fd, event, error)) return true;
      unregisterSocket(ready.fd);
      if (onClosed) onClosed(ready.fd);
      return false;
    };
    // A socket that reported its end is dropped whether or not its handler kept it.
    const auto deliverEnd = [&](std::uint32_t event, int error) {
      if (deliver(event, error) && find(ready.fd)) {
        unregisterSocket(ready.fd);
        if (onClosed) onClosed(ready.fd);
      }
    };
    Entry* entry = find(ready.fd);
    // A handler that ran earlier in this round may have removed this socket.
    if (!entry) continue;
    const bool failed = (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    // Copied because the entry pointer may dangle once a handler has run.
    const Kind kind = entry->kind;
    switch (kind) {
      case kConnecting: {
        // Writability alone only says that the attempt is over; the pending error tells success,
        // which is 0, from failure.
        const int error = pendingSocketError(ready.fd);
        if (error != 0) {
          deliverEnd(kSocketConnect, error);
          break;
        }
        // Switched before the handler runs, so a write it arms applies to the stream and is not
        // wiped afterwards. A connected socket that its handler keeps then gets a write event at
        // once, as it can take data.
        entry->kind = kStream;
        entry->wantWrite = false;
        if (deliver(kSocketConnect, 0)) deliver(kSocketWrite, 0);
        break;
      }
      case kListening:
        if (ready.revents & POLLIN) {
          deliver(kSocketAccept, 0);
        } else if (failed) {
          deliverEnd(kSocketClose, pendingSocketError(ready.fd));
        }
        break;
      case kDatagram:
      case kStream: {
        if (ready.revents & POLLOUT) {
          // Cleared before the call, so that a handler which arms again is heard in the next poll.
          entry->wantWrite = false;
          // A handler may return true and still have unregistered the socket, hence the second
          // lookup.
          if (!deliver(kSocketWrite, 0) || !find(ready.fd)) break;
        }
        if (ready.revents & POLLIN) {
          // Datagrams skip the peek, because an empty datagram is valid and does not mean an end.
          if (kind == kDatagram) {
            deliver(kSocketRead, 0);
            break;
          }
          // An orderly close reads as zero bytes; the peek tells it from data.
          char probe = 0;
          const ssize_t got = ::recv(ready.fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
          if (got > 0) {
            deliver(kSocketRead, 0);
          } else if (got == 0) {
            // If the peek would block, the readiness was false and nothing is delivered this
            // round.
            deliverEnd(kSocketClose, 0);
          } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            deliverEnd(kSocketClose, lastError());
          }
        } else if (failed) {
          // Reached only when nothing is readable, so data that came before a hang-up is delivered
          // first and the end is reported in a later poll.
          deliverEnd(kSocketClose, pendingSocketError(ready.fd));
        }
        break;
      }
    }
  }
  return delivered;
}

}  // namespace kov::platform

/*
 * Tests the address, error-text and timer helpers with fixed values, and the sockets with real
 * traffic on the loopback address. Sockets are registered with a SocketPoller together with a
 * handler; poll() waits for activity and the handlers record what happened in locals of the test.
 * pollUntil() keeps polling until those locals show the expected state. Ports are chosen by the
 * system, so the tests do not depend on a fixed one being free.
 */
#include "platform/net_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace kov::platform;

constexpr Ipv4 kLoopback = ipv4(127, 0, 0, 1);

// Polls until `done` holds or two seconds pass.
template <typename Done>
bool pollUntil(SocketPoller& poller, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // The condition is checked before the first poll, so one that already holds costs no waiting. A
  // timeout returns false, which lets the caller's ASSERT stop the test.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    poller.poll(20);
  }
  return true;
}

TEST(NetSocketTest, AddressesPortsAndBroadcasts) {
  // 0 and 70000 are no usable TCP ports, so the default 1791 takes their place.
  EXPECT_EQ(tcpPortOrDefault(0), 1791);
  EXPECT_EQ(tcpPortOrDefault(2000), 2000);
  EXPECT_EQ(tcpPortOrDefault(70000), 1791);
  // The first byte alone decides how much of the address becomes 255: 192 keeps three bytes, 10
  // keeps one and 172 keeps two, by the old address classes. No netmask is asked for.
  EXPECT_EQ(classBroadcastAddress(ipv4(192, 168, 1, 7)), ipv4(192, 168, 1, 255));
  EXPECT_EQ(classBroadcastAddress(ipv4(10, 0, 0, 5)), ipv4(10, 255, 255, 255));
  EXPECT_EQ(classBroadcastAddress(ipv4(172, 16, 4, 1)), ipv4(172, 16, 255, 255));
  EXPECT_EQ(ipv4Text(ipv4(127, 0, 0, 3)), "127.0.0.3");
  EXPECT_EQ(parseIpv4("127.0.0.2"), ipv4(127, 0, 0, 2));
  for (const char* bad : {"", "1.2.3", "1.2.3.256", "1.2.3.4.", "a.b.c.d", "1..2.3", "1.2.3.4 "})
    EXPECT_FALSE(parseIpv4(bad)) << bad;
  // A readable address is taken as the only answer; any other text leads to a list of the
  // machine's own addresses, one to three of them.
  EXPECT_EQ(localAddresses("127.0.0.2"), std::vector<Ipv4>{ipv4(127, 0, 0, 2)});
  const std::vector<Ipv4> found = localAddresses("not an address");
  EXPECT_GE(found.size(), 1u);
  EXPECT_LE(found.size(), 3u);
}

TEST(NetSocketTest, ErrorNumbersAndTexts) {
  EXPECT_EQ(socketErrorText(10049).find("WSAEADDRNOTAVAIL") != std::string::npos, true);
  // A number in the socket range without a text of its own comes back as its digits, unlike 12000
  // below.
  EXPECT_EQ(socketErrorText(10005), "10005");
  EXPECT_EQ(socketErrorText(12000), "Unknown socket error number 12000");
  EXPECT_EQ(socketErrorText(10048), "Requested IPX socket or TCP port is already in use");
  // The system's errno values are turned into Winsock numbers, so ECONNREFUSED is 10061 whatever
  // its own value is.
  EXPECT_EQ(socketErrorNumber(EWOULDBLOCK), kSocketWouldBlock);
  EXPECT_EQ(socketErrorNumber(ECONNREFUSED), 10061);
  EXPECT_EQ(socketErrorNumber(0), 0);
  // Severity 1 leaves out the file and line; severity 4 adds them along with the number, and an
  // unknown severity is named in the text itself.
  EXPECT_EQ(formatSocketError(10061, "Connect failed", 1, "tcp.cpp", 12),
            "Error: Connect failed: " + socketErrorText(10061));
  EXPECT_EQ(formatSocketError(10005, "Bind failed", 4, "tcp.cpp", 12),
            "Fatal Internal Error: tcp.cpp:12 : Bind failed: (10005)10005");
  EXPECT_EQ(formatSocketError(10005, "x", 9, "f", 1), "Bad Error Severity level: x: 10005");
}

TEST(NetSocketTest, TimerIntervalsKeepClearOfTheClockTick) {
  // An interval is kept or shortened in these cases, not lengthened: 108 drops to 107 and 60 to
  // 53, while 100 and 81 pass unchanged.
  EXPECT_EQ(libraryTimerInterval(100), 100);
  EXPECT_EQ(libraryTimerInterval(108), 107);
  EXPECT_EQ(libraryTimerInterval(60), 53);
  EXPECT_EQ(libraryTimerInterval(81), 81);
}

TEST(NetSocketTest, TheSixtyFifthRegistrationFails) {
  SocketPoller poller;
  const auto ignore = [](int, std::uint32_t, int) { return true; };
  // Descriptors 100 to 163 make 64 registrations and fill the poller. They need not be open
  // sockets, because poll() is not called in this test.
  for (int fd = 100; fd < 164; ++fd) ASSERT_TRUE(poller.registerSocket(fd, SocketPoller::kStream, ignore));
  EXPECT_FALSE(poller.registerSocket(164, SocketPoller::kStream, ignore));
  EXPECT_FALSE(poller.registerSocket(100, SocketPoller::kStream, ignore)) << "registered twice";
  poller.unregisterSocket(120);
  // Unregistering 120 freed a place, so the descriptor refused above now fits.
  EXPECT_TRUE(poller.registerSocket(164, SocketPoller::kStream, ignore));
}

// A listener, a connecting client, the accepted side, data both ways and the close event.
TEST(NetSocketTest, StreamEventsOnLoopback) {
  int error = -1;
  // Port 0 lets the system pick a free port, which localPort() then reports for the client to use.
  Socket listener = Socket::listenTcp(kLoopback, 0, &error);
  ASSERT_TRUE(listener.valid()) << socketErrorText(error);
  const std::uint16_t port = listener.localPort();
  int again = 0;
  EXPECT_FALSE(Socket::listenTcp(kLoopback, port, &again).valid());
  EXPECT_EQ(again, kSocketAddressInUse);

  SocketPoller poller;
  std::vector<std::uint32_t> clientEvents, serverEvents;
  Socket accepted;
  ASSERT_TRUE(poller.registerSocket(listener.fd(), SocketPoller::kListening, [&](int, std::uint32_t event, int) {
    EXPECT_EQ(event, kSocketAccept);
    Ipv4 peer = 0;
    int acceptError = 0;
    // The accepted socket goes into a variable of the test because its own handler keeps using it
    // after this one returns. That handler is registered from inside a running one, so the poller
    // has to allow this.
    accepted = listener.accept(&peer, &acceptError);
    EXPECT_EQ(peer, kLoopback);
    if (accepted.valid()) {
      poller.registerSocket(accepted.fd(), SocketPoller::kStream, [&](int, std::uint32_t serverEvent, int) {
        serverEvents.push_back(serverEvent);
        if (serverEvent == kSocketRead) {
          char bytes[16] = {};
          EXPECT_EQ(accepted.receive(bytes, sizeof bytes), 5);
          EXPECT_EQ(std::string(bytes), "hello");
          // The first receive took all five bytes. An empty socket does not block but returns the
          // negated error number, which keeps errors apart from byte counts.
          EXPECT_EQ(accepted.receive(bytes, sizeof bytes), -kSocketWouldBlock);
        }
        return true;
      });
    }
    return true;
  }));
  // The socket is valid before the connection stands; success or failure arrives later as the
  // connect event.
  Socket client = Socket::connectTcp(kLoopback, port, 0, &error);
  ASSERT_TRUE(client.valid()) << socketErrorText(error);
  ASSERT_TRUE(poller.registerSocket(client.fd(), SocketPoller::kConnecting, [&](int, std::uint32_t event, int e) {
    EXPECT_EQ(e, 0);
    clientEvents.push_back(event);
    return true;
  }));
  ASSERT_TRUE(pollUntil(poller, [&] { return clientEvents.size() >= 2 && accepted.valid(); }));
  EXPECT_EQ(clientEvents[0], kSocketConnect);
  EXPECT_EQ(clientEvents[1], kSocketWrite);

  EXPECT_EQ(client.send("hello", 5), 5);
  ASSERT_TRUE(pollUntil(poller, [&] { return !serverEvents.empty(); }));
  EXPECT_EQ(serverEvents[0], kSocketRead);
  // The write event comes only when asked for.
  poller.poll(20);
  EXPECT_EQ(clientEvents.size(), 2u);
  // armWrite() asks for one more write event. Without it the count stayed at 2, even though the
  // socket could be written to all the time.
  poller.armWrite(client.fd());
  ASSERT_TRUE(pollUntil(poller, [&] { return clientEvents.size() == 3; }));
  EXPECT_EQ(clientEvents[2], kSocketWrite);

  int closedFd = -1;
  poller.onClosed = [&](int fd) { closedFd = fd; };
  const int acceptedFd = accepted.fd();
  // The client leaves the poller before it closes, because the system may give a closed
  // descriptor's number to another socket. The accepted side stays registered and notices the
  // close.
  poller.unregisterSocket(client.fd());
  client.close();
  ASSERT_TRUE(pollUntil(poller, [&] { return closedFd == acceptedFd; }));
  EXPECT_EQ(serverEvents.back(), kSocketClose);
}

TEST(NetSocketTest, ConnectionRefusedReportsItsNumber) {
  int error = 0;
  Socket probe = Socket::listenTcp(kLoopback, 0, &error);
  ASSERT_TRUE(probe.valid());
  const std::uint16_t port = probe.localPort();
  // Opening and closing a listener yields a port on which nothing is listening, so the connection
  // is refused.
  probe.close();
  Socket client = Socket::connectTcp(kLoopback, port, 0, &error);
  ASSERT_TRUE(client.valid());
  SocketPoller poller;
  int reported = 0;
  poller.registerSocket(client.fd(), SocketPoller::kConnecting, [&](int, std::uint32_t event, int e) {
    EXPECT_EQ(event, kSocketConnect);
    reported = e;
    return true;
  });
  ASSERT_TRUE(pollUntil(poller, [&] { return reported != 0; }));
  EXPECT_EQ(reported, kSocketConnectionRefused);
  // The poller drops a socket whose connection failed, without a call to unregisterSocket().
  EXPECT_EQ(poller.size(), 0u);
}

TEST(NetSocketTest, DatagramsOnLoopback) {
  int error = 0;
  Socket receiver = Socket::openUdp(kLoopback, 0, &error);
  ASSERT_TRUE(receiver.valid()) << socketErrorText(error);
  Socket sender = Socket::openUdp(kLoopback, 0, &error);
  ASSERT_TRUE(sender.valid());
  std::vector<std::uint8_t> big(kMaxDatagramBytes + 1, 7);
  // One byte over the limit is refused with a negative result, while exactly the limit goes
  // through.
  EXPECT_LT(sender.sendTo(big.data(), big.size(), kLoopback, receiver.localPort()), 0);
  EXPECT_EQ(sender.sendTo(big.data(), kMaxDatagramBytes, kLoopback, receiver.localPort()), long(kMaxDatagramBytes));
  SocketPoller poller;
  long got = 0;
  Ipv4 from = 0;
  std::uint16_t fromPort = 0;
  poller.registerSocket(receiver.fd(), SocketPoller::kDatagram, [&](int, std::uint32_t event, int) {
    EXPECT_EQ(event, kSocketRead);
    std::uint8_t bytes[2048];
    got = receiver.receiveFrom(bytes, sizeof bytes, &from, &fromPort);
    return true;
  });
  // A negative result also ends the wait, so a failed receive shows up in the size check below and
  // not as a timeout.
  ASSERT_TRUE(pollUntil(poller, [&] { return got != 0; }));
  // This is the first datagram to arrive, and its size shows that nothing of the refused one was
  // sent.
  EXPECT_EQ(got, long(kMaxDatagramBytes));
  EXPECT_EQ(from, kLoopback);
  EXPECT_EQ(fromPort, sender.localPort());
}

}  // namespace

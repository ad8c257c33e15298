// The serial line's byte layer against races with the other threads of a port: a sender's
// purge that takes the bytes the reader's wait had just seen.

#include "link/serial_transport.h"

#include "pty_peer.h"
#include "support/held_read.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(SerialTransport, BytesAPurgeTookBetweenTheWaitAndTheReadAreNoHangUp)
{
    // The reader's first read finds nothing; a byte comes and its wait says so; a sender's
    // purge takes the byte before the read that follows. The line is still there: the read
    // ends with the line quiet, not failed.
    PtyPeer peer;
    auto opened = SerialTransport::open(peer.slavePath(), 115200);
    ASSERT_TRUE(opened.transport);
    SerialTransport &line = *opened.transport;
    int lineReads = 0;
    IoResult result;
    const bool ran = runHoldingEveryRead(
        [&](int fd) {
            if (!::isatty(fd))
                return HeldReadGoes::On;
            if (++lineReads == 1) {
                peer.write({0x9C});
                return HeldReadGoes::ReturnsNothing;
            }
            if (lineReads == 2) {
                EXPECT_TRUE(line.purge()) << "the byte was there to take";
            }
            return HeldReadGoes::On;
        },
        [&] {
            std::uint8_t head[5] = {};
            result = line.read(head, LinkClock::now() + std::chrono::seconds(5), std::chrono::milliseconds(300));
        });
    if (!ran)
        GTEST_SKIP() << "the system gives no seccomp notifications";
    EXPECT_GE(lineReads, 2);
    EXPECT_NE(result.status, LinkStatus::Io) << "error " << result.error;
    EXPECT_EQ(result.count, 0u);
    line.close();
}

// The Progreso event: one per block, its figures and their rounding, and silence
// while no time has passed.
#include <gtest/gtest.h>

#include <memory>

#include "HttpTestServers.h"
#include "content/jrDownload.h"

using vx::jrDownload;
using vxtest::RawServer;
using vxtest::SteppingClock;

namespace {

// Checks the progress callback of `jrDownload` against a controlled clock. The callback fires once
// per block read, and reports the total, received bytes, percentage, elapsed seconds, seconds
// remaining and bytes per second. `run` installs a `SteppingClock` built with a step in
// milliseconds as the services clock. It serves a raw HTTP answer from a `RawServer`, records each
// callback into an `Event`, and downloads into memory. `SetUp` and `TearDown` both reset the
// services, so the stepping clock does not leak into other tests. The expected figures show that
// elapsed seconds round half to even: 0.5 rounds to 0 and 1.5 rounds to 2.
struct Event {
    qint32 total, received;
    double percent;
    qint32 seconds;
    double remaining;
    qint32 rate;
};

class DownloadProgress : public ::testing::Test {
protected:
    void SetUp() override { vx::resetServices(); }
    void TearDown() override { vx::resetServices(); }

    // The block size defaults to 512 bytes. No destination file is set, so `Descargar(1)` keeps
    // the body in memory.
    std::vector<Event> run(const std::string& answer, qint64 stepMs, qint32 block = 512) {
        clock = std::make_shared<SteppingClock>(stepMs);
        vx::services().clock = clock;
        RawServer raw([&](int fd) { RawServer::send(fd, answer); });
        std::vector<Event> events;
        d.setBytesBloqueDescarga(block);
        // The trailing `bool&` is the cancel flag; leaving it untouched lets the download run to
        // the end.
        d.setProgreso([&](qint32 t, qint32 r, double p, qint32 s, double rem, qint32 bps, bool&) {
            events.push_back({t, r, p, s, rem, bps});
        });
        d.setPuerto(raw.port());
        d.setURL("http://127.0.0.1/datos");
        d.Descargar(1);
        return events;
    }

    std::shared_ptr<SteppingClock> clock;
    jrDownload d;
};

TEST_F(DownloadProgress, OneEventPerBlockWithRoundedFigures) {
    // 1300 bytes in blocks of 512, half a second per block.
    const auto events = run("HTTP/1.0 200 OK\r\nContent-Length: 1300\r\n\r\n" + std::string(1300, 'a'), 500);
    ASSERT_FALSE(d.HuboError()) << d.StatusCode().toStdString();
    // After 0.5 s, 512 bytes give a rate of 1024 B/s, and (1300 - 512) / 1024 = 0.77 s remain.
    // After 1 s, 1024 bytes give the same rate.
    const Event expected[] = {
        {1300, 512, 512 * 100.0 / 1300, 0, 1, 1024},    // 0.5 s rounds to 0; 0.77 s left
        {1300, 1024, 1024 * 100.0 / 1300, 1, 0, 1024},  // 0.27 s left rounds to 0
        {1300, 1300, 100.0, 2, 0, 867},                 // 1.5 s rounds to 2; 866.7 B/s
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].total, expected[i].total);
        EXPECT_EQ(events[i].received, expected[i].received);
        EXPECT_DOUBLE_EQ(events[i].percent, expected[i].percent);
        EXPECT_EQ(events[i].seconds, expected[i].seconds);
        EXPECT_DOUBLE_EQ(events[i].remaining, expected[i].remaining);
        EXPECT_EQ(events[i].rate, expected[i].rate);
    }
    // The window gets its events before and after every block.
    EXPECT_GE(clock->events, 6);
    EXPECT_EQ(d.ContenidoDescargado(), QByteArray(1300, 'a'));
}

// With no Content-Length the total is reported as -1, and the percentage and estimate stay at 0.
TEST_F(DownloadProgress, UnknownLengthReportsNoTotalsNorEstimate) {
    const auto events = run("HTTP/1.0 200 OK\r\n\r\n" + std::string(2000, 'b'), 100, 256);
    ASSERT_FALSE(d.HuboError()) << d.StatusCode().toStdString();
    // 2000 bytes in blocks of 256 make 7 full blocks (1,792 bytes) plus one block of 208, so 8
    // events.
    ASSERT_EQ(events.size(), 8u);
    qint32 previous = 0;
    for (const Event& e : events) {
        EXPECT_EQ(e.total, -1);
        EXPECT_EQ(e.percent, 0.0);
        EXPECT_EQ(e.remaining, 0.0);
        EXPECT_GT(e.received, previous);
        previous = e.received;
    }
    EXPECT_EQ(events.back().received, 2000);
    EXPECT_EQ(d.ContenidoDescargado(), QByteArray(2000, 'b'));
}

TEST_F(DownloadProgress, NoEventWhileNoTimeHasPassed) {
    const auto events = run("HTTP/1.0 200 OK\r\nContent-Length: 3000\r\n\r\n" + std::string(3000, 'c'), 0);
    // A step of 0 ms means no time passes between reads, so no rate can be computed and no event
    // is raised; the body still arrives complete.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(d.HuboError());
    EXPECT_EQ(d.ContenidoDescargado(), QByteArray(3000, 'c'));
}

TEST_F(DownloadProgress, NonPositiveBlockSizeFallsBackToTheDefault) {
    const auto events = run("HTTP/1.0 200 OK\r\nContent-Length: 1024\r\n\r\n" + std::string(1024, 'd'), 10, 0);
    ASSERT_FALSE(d.HuboError()) << d.StatusCode().toStdString();
    // A block size of 0 falls back to 512, so 1024 bytes arrive in two blocks.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].received, 512);
    EXPECT_EQ(d.ContenidoDescargado(), QByteArray(1024, 'd'));
}

}  // namespace

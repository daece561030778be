// libprofi32sv955.so loaded with dlopen, as the program loads it, against the Profibus segment
// of a running virtual bus.
#include "SimTestUtil.h"
#include "drivelink/Profi32.h"
#include "drivelink/ProfibusPort.h"

#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

namespace {

// The library opens at construction; RTLD_NOW makes unresolved symbols fail at load time. handle
// is null on failure, which SetUp asserts, and the library closes when the fixture is destroyed.
struct Library {
    void* handle = dlopen(SVX_PROFI32_LIB, RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle) dlclose(handle);
    }
    // Casts the dlsym result to the given function-pointer type; a missing symbol gives null.
    template <class T> T Get(const char* name) { return reinterpret_cast<T>(dlsym(handle, name)); }
};

// What the program's handlers do: copy and signal.
struct Received {
    std::mutex mtx;
    std::condition_variable cv;
    std::vector<std::pair<int, std::vector<uint8_t>>> telegrams;
    std::vector<int> statuses;
    // Holds the id of the thread that delivered the most recent telegram.
    std::thread::id thread;

    // Copies the telegram bytes while holding the lock, then wakes any Wait; it returns 0 to the
    // library.
    static int OnData(unsigned char source, int length, const unsigned char* data, void* ctx) {
        auto* self = static_cast<Received*>(ctx);
        std::lock_guard lock(self->mtx);
        self->telegrams.emplace_back(source, std::vector<uint8_t>(data, data + length));
        self->thread = std::this_thread::get_id();
        self->cv.notify_all();
        return 0;
    }
    static void OnStatus(unsigned char status, int, void* ctx) {
        auto* self = static_cast<Received*>(ctx);
        std::lock_guard lock(self->mtx);
        self->statuses.push_back(status);
        self->cv.notify_all();
    }
    // Waits at most 3 s; false means the predicate still did not hold at the timeout.
    template <class Pred> bool Wait(Pred pred) {
        std::unique_lock lock(mtx);
        return cv.wait_for(lock, std::chrono::seconds(3), pred);
    }
};

class Profi32Lib : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_lib.handle, nullptr) << dlerror();
        m_init = m_lib.Get<Profi32Init>(PROFI32_SYM_INIT);
        m_getAll = m_lib.Get<Profi32GetAll>(PROFI32_SYM_GET_ALL);
        m_send = m_lib.Get<Profi32SdaSend>(PROFI32_SYM_SDA_SEND);
        m_dataCb = m_lib.Get<Profi32SdaCallback>(PROFI32_SYM_SDA_CALLBACK);
        m_statusCb = m_lib.Get<Profi32StatusCallback>(PROFI32_SYM_STATUS_CALLBACK);
        ASSERT_TRUE(m_init && m_getAll && m_send && m_dataCb && m_statusCb);
        // The socket path is unique per process under the test temp dir. It is put into the
        // environment before any init, so the library and the CSimBus given the same path meet
        // there.
        m_socket = ::testing::TempDir() + "/svx_pb_" + std::to_string(::getpid());
        setenv("PROFI32SV955_SOCKET", m_socket.c_str(), 1);
    }

    Library m_lib;
    Profi32Init m_init = nullptr;
    Profi32GetAll m_getAll = nullptr;
    Profi32SdaSend m_send = nullptr;
    Profi32SdaCallback m_dataCb = nullptr;
    Profi32StatusCallback m_statusCb = nullptr;
    std::string m_socket;
};

// The first init fails because no bus listens on the socket yet; the second fails because the
// variable is gone. After that, get-all and send both return 0.
TEST_F(Profi32Lib, InitFailsWithoutASegment) {
    EXPECT_EQ(m_init(0, 4, 0), 0);
    unsetenv("PROFI32SV955_SOCKET");
    EXPECT_EQ(m_init(0, 4, 0), 0);
    unsigned char buf[250];
    EXPECT_EQ(m_getAll(buf, 3, 250), 0);
    const unsigned char t[] = {4, 0, 1};
    EXPECT_EQ(m_send(3, 0, 128, 128, 3, t), 0);
}

TEST_F(Profi32Lib, FindsTheStationsAndCarriesTelegrams) {
    CSimOptions o;
    o.m_nDrives = 3;
    o.m_strProfibusSocket = m_socket;
    CSimBus bus(o);
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;

    // Init comes first, then the two callbacks. The first status delivered must be 0.
    ASSERT_NE(m_init(0, 4, 0), 0);
    Received rx;
    ASSERT_NE(m_statusCb(&Received::OnStatus, &rx), 0);
    ASSERT_NE(m_dataCb(&Received::OnData, 128, &rx), 0);
    EXPECT_TRUE(rx.Wait([&] { return !rx.statuses.empty(); }));
    EXPECT_EQ(rx.statuses.at(0), 0);

    std::vector<int> present;
    // Scans every station address from 0 to 126; a present station answers get-all with 0x20.
    for (int station = 0; station <= 126; ++station) {
        unsigned char buf[250];
        if (m_getAll(buf, station, 250) == 0x20) present.push_back(station);
    }
    EXPECT_EQ(present, (std::vector<int>{3, 4, 5})); // drive n at station n + 2

    const unsigned char login[] = {0x04, 0xFF, 0x00};
    // Station 7 has no drive, so send returns 0. Station 4 returns 3, the byte count, and its
    // reply turns the leading 0x04 into 0x05.
    EXPECT_EQ(m_send(7, 0, 128, 128, 3, login), 0); // no station there takes it
    ASSERT_EQ(m_send(4, 0, 128, 128, 3, login), 3);
    ASSERT_TRUE(rx.Wait([&] { return rx.telegrams.size() == 1; }));
    EXPECT_EQ(rx.telegrams[0].first, 4);
    EXPECT_EQ(rx.telegrams[0].second, (std::vector<uint8_t>{0x05, 0xFF, 0x00}));
    EXPECT_NE(rx.thread, std::this_thread::get_id()); // called back from the library's thread

    const unsigned char identity[] = {0x04, 0x00, 0x01};
    ASSERT_GT(m_send(4, 0, 128, 128, 3, identity), 0);
    ASSERT_TRUE(rx.Wait([&] { return rx.telegrams.size() == 2; }));
    // The identity reply is 3 header bytes plus 28 data bytes, with "S00002" at bytes 16 to 21.
    EXPECT_EQ(rx.telegrams[1].second.size(), 3u + 28u);
    EXPECT_EQ(std::string(rx.telegrams[1].second.begin() + 16, rx.telegrams[1].second.begin() + 22),
              "S00002");

    // Error replies travel as code 0xFFFF; the status block shows the fieldbus as active.
    const unsigned char status[] = {0x04, 0x10, 0x00};
    ASSERT_GT(m_send(4, 0, 128, 128, 3, status), 0);
    ASSERT_TRUE(rx.Wait([&] { return rx.telegrams.size() == 3; }));
    EXPECT_EQ(rx.telegrams[2].second.size(), 3u + 34u);
    // The status block has 34 data bytes; bit 0x02 of data byte 22 is the fieldbus flag.
    EXPECT_EQ(rx.telegrams[2].second[3 + 22] & 0x02, 0x02);
    // Station 5 got no login telegram, and bytes 1 and 2 of its reply carry the error code 0xFFFF.
    ASSERT_GT(m_send(5, 0, 128, 128, 3, identity), 0);
    ASSERT_TRUE(rx.Wait([&] { return rx.telegrams.size() == 4; }));
    EXPECT_EQ(rx.telegrams[3].second[1], 0xFF);
    EXPECT_EQ(rx.telegrams[3].second[2], 0xFF);

    bus.Stop(); // the segment goes away: the library reports a status other than 0
    EXPECT_TRUE(rx.Wait([&] { return rx.statuses.back() != 0; }));
}

// The program's own Profibus port through our library: scan, then records to the n-th station.
TEST_F(Profi32Lib, ProgramPortReachesTheDrivesThroughTheLibrary) {
    CSimOptions o;
    o.m_nDrives = 2;
    o.m_strProfibusSocket = m_socket;
    CSimBus bus(o);
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;

    CProfibusPort port;
    // The port loads the same library file as the fixture, and the bus runs two drives, at
    // stations 3 and 4.
    port.SetLibraryFile(SVX_PROFI32_LIB);
    ASSERT_TRUE(port.Open("SV955"));
    std::string text = "!:00100100EF";
    port.Transfer(text, 200);
    EXPECT_EQ(text, ":00100102ED\n@");
    // Code 0xFF00 with argument 2 selects the second station found, which is station 4 here.
    text = simtest::Request(0xFF00, 2); // the second station found
    ASSERT_TRUE(port.Transfer(text, 200));
    EXPECT_EQ(text, ":00FF0002FF");
    text = simtest::Request(1, 2);
    ASSERT_TRUE(port.Transfer(text, 200));
    CIntelHex identity;
    // The parsed identity holds only the 28 data bytes, so "S00002" sits at offset 13, which is
    // offset 16 of the raw telegram minus its 3 header bytes.
    ASSERT_TRUE(identity.Parse(text));
    EXPECT_EQ(identity.GetCount(), 28);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(identity.Data()) + 13, 6), "S00002");
}

} // namespace

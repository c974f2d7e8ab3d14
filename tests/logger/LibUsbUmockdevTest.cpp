// The libusb backend against emulated USB devices: umockdev's testbed provides the
// device nodes and sysfs entries, and an in-process ioctl handler plays the USB
// device file, answering the URBs libusb submits with the simulated logger's
// protocol. So enumeration by serial string, every command, bulk transfers,
// timeouts, a stall and an unplug run through libusb itself. Run under
// umockdev-wrapper.
//
// umockdev (glib) comes before any Qt header: glib uses `signals` as a name.
#include <umockdev.h>

#include <errno.h>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Clock.h"
#include "base/ScriptedPrompts.h"
#include "document/QMDoc.h"
#include "logger/LibUsbBackend.h"
#include "logger/LoggerLink.h"
#include "logger/Protocol.h"
#include "logger/SimulatedLogger.h"
#include "logger/UsbChannel.h"
#include "support/LinkFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quiver {
namespace {

// One emulated device: its descriptors, its serial string and the URB traffic.
class FakeUsbDevice {
public:
    // `sysfs` says which strings the system's device database holds as well as the
    // string descriptors: "serial", "product" (the serial text as the product),
    // both or neither ("").
    FakeUsbDevice(UMockdevTestbed* testbed, int devnum, std::string serial,
                  const std::string& sysfs = "serial")
        : serial_(std::move(serial)), devnode_("/dev/bus/usb/001/00" + std::to_string(devnum)) {
        sim.Open(0, simHandle_);
        handler_ = umockdev_ioctl_base_new();
        g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&FakeUsbDevice::OnIoctl), this);
        GError* error = nullptr;
        EXPECT_TRUE(umockdev_testbed_attach_ioctl(testbed, devnode_.c_str(), handler_, &error));
        if (error != nullptr) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        const std::string n = std::to_string(devnum);
        std::string attributes;
        if (sysfs.find("serial") != std::string::npos) {
            attributes += "A: serial=" + serial_ + "\\n\n";
        }
        if (sysfs.find("product") != std::string::npos) {
            attributes += "A: product=" + serial_ + "\\n\n";
        }
        // Device: USB 2.0, class 0, packet 64, VID 1209 PID 0001, strings 1, 2, 3
        // (serial), one configuration. Interface 0 with bulk OUT 0x01 and IN 0x81.
        const std::string description =
            "P: /devices/pci0000:00/usb1/1-" + n + "\n" + "N: bus/usb/001/00" + n + "\n" +
            "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n" +
            "E: BUSNUM=001\nE: DEVNUM=00" + n + "\n" + "E: DEVNAME=" + devnode_ + "\n" +
            "A: busnum=1\\n\nA: devnum=" + n +
            "\\n\nA: speed=480\\n\nA: bConfigurationValue=1\\n\n" + attributes +
            "H: descriptors=12010002000000400912010000010102030109022000010100803209040000"
            "02ff0000000705010240000007058102400000\n";
        syspath_ = "/sys/devices/pci0000:00/usb1/1-" + n;
        umockdev_testbed_add_from_string(testbed, description.c_str(), &error);
        if (error != nullptr) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
    }
    ~FakeUsbDevice() {
        for (UMockdevIoctlData* d : flying_) {
            umockdev_ioctl_data_unref(d);
        }
        g_object_unref(handler_);
    }
    FakeUsbDevice(const FakeUsbDevice&) = delete;
    FakeUsbDevice& operator=(const FakeUsbDevice&) = delete;

    CSimulatedLogger sim;
    // Faults of the emulated device itself.
    bool stallNextIn = false;
    bool unplugged = false;
    bool kernelDriverBound = false;
    // What libusb asked of it.
    int claims = 0;
    int releases = 0;
    int clearHalts = 0;
    int disconnects = 0;
    int connects = 0;
    int discards = 0;
    int stringRequests = 0;
    std::mutex mutex;

private:
    struct Flying {
        UMockdevIoctlData* urb = nullptr;
        UMockdevIoctlData* buffer = nullptr;
        bool ready = false; // a reap may return it
        int status = 0;
        int actual = 0;
    };

    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        return static_cast<FakeUsbDevice*>(self)->Handle(client);
    }

    gboolean Handle(UMockdevIoctlClient* client) {
        std::lock_guard<std::mutex> lock(mutex);
        const gulong request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
            *reinterpret_cast<guint32*>(d->data) =
                USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_BULK_SCATTER_GATHER;
            umockdev_ioctl_data_unref(d);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_CLAIMINTERFACE:
            ++claims;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        case USBDEVFS_RELEASEINTERFACE:
            ++releases;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        case USBDEVFS_CLEAR_HALT:
            ++clearHalts;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        case USBDEVFS_RESET:
        case USBDEVFS_RESETEP:
        case USBDEVFS_SETINTERFACE:
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        case USBDEVFS_GETDRIVER: {
            if (!kernelDriverBound) {
                umockdev_ioctl_client_complete(client, -1, ENODATA);
                return TRUE;
            }
            UMockdevIoctlData* d =
                umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
            auto* getdriver = reinterpret_cast<usbdevfs_getdriver*>(d->data);
            std::strcpy(getdriver->driver, "usbhid");
            umockdev_ioctl_data_unref(d);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_IOCTL: {
            UMockdevIoctlData* d =
                umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr);
            const int code = reinterpret_cast<usbdevfs_ioctl*>(d->data)->ioctl_code;
            umockdev_ioctl_data_unref(d);
            if (code == static_cast<int>(USBDEVFS_DISCONNECT)) {
                ++disconnects;
                kernelDriverBound = false;
            } else if (code == static_cast<int>(USBDEVFS_CONNECT)) {
                ++connects;
                kernelDriverBound = true;
            }
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_SUBMITURB:
            return Submit(client, arg);
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            return Reap(client, arg);
        case USBDEVFS_DISCARDURB: {
            // The argument is the URB's address in the client.
            const gulong address = reinterpret_cast<gulong>(*reinterpret_cast<void**>(arg->data));
            for (Flying& f : flyingInfo_) {
                if (f.urb->client_addr == address && !f.ready) {
                    ++discards;
                    f.ready = true;
                    f.status = -ENOENT;
                    f.actual = 0;
                    umockdev_ioctl_client_complete(client, 0, 0);
                    return TRUE;
                }
            }
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return TRUE;
        }
        default:
            return FALSE;
        }
    }

    gboolean Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        if (unplugged) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
        Flying f;
        f.urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        auto* urb = reinterpret_cast<usbdevfs_urb*>(f.urb->data);
        f.buffer = umockdev_ioctl_data_resolve(f.urb, G_STRUCT_OFFSET(usbdevfs_urb, buffer),
                                               static_cast<gsize>(urb->buffer_length), nullptr);
        auto* bytes = reinterpret_cast<std::uint8_t*>(f.buffer->data);
        if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
            ControlReply(bytes, urb->buffer_length, f);
        } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == 0x01) {
            std::uint32_t done = 0;
            f.ready = true;
            f.status = sim.Write(simHandle_, bytes, static_cast<std::uint32_t>(urb->buffer_length),
                                 done, 1000) == 0
                           ? 0
                           : -EPIPE;
            f.actual = static_cast<int>(done);
        } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == 0x81) {
            if (stallNextIn) {
                stallNextIn = false;
                f.ready = true;
                f.status = -EPIPE;
            } else {
                std::uint32_t done = 0;
                std::vector<std::uint8_t> reply(static_cast<std::size_t>(urb->buffer_length));
                if (sim.Read(simHandle_, reply.data(), static_cast<std::uint32_t>(reply.size()),
                             done, 1000) == 0) {
                    std::memcpy(bytes, reply.data(), done);
                    f.ready = true;
                    f.actual = static_cast<int>(done);
                }
                // No reply: the URB stays in flight until libusb's timeout discards it.
            }
        } else {
            umockdev_ioctl_data_unref(f.buffer);
            umockdev_ioctl_data_unref(f.urb);
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return TRUE;
        }
        flyingInfo_.push_back(f);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    void ControlReply(std::uint8_t* bytes, int length, Flying& f) {
        f.ready = true;
        const int requestType = bytes[0];
        const int request = bytes[1];
        const int value = bytes[2] | (bytes[3] << 8);
        const int wLength = bytes[6] | (bytes[7] << 8);
        std::vector<std::uint8_t> reply;
        if (requestType == 0x80 && request == 6 && (value >> 8) == 3) {
            ++stringRequests;
            if ((value & 0xFF) == 0) {
                reply = {4, 3, 0x09, 0x04}; // English (US)
            } else {
                const std::string text = (value & 0xFF) == 3 ? serial_ : "Vibration Logger";
                reply.push_back(static_cast<std::uint8_t>(2 + 2 * text.size()));
                reply.push_back(3);
                for (char c : text) {
                    reply.push_back(static_cast<std::uint8_t>(c));
                    reply.push_back(0);
                }
            }
        } else {
            f.status = -EPIPE;
            return;
        }
        const int n = std::min<int>({static_cast<int>(reply.size()), wLength, length - 8});
        std::memcpy(bytes + 8, reply.data(), static_cast<std::size_t>(n));
        f.actual = n;
    }

    gboolean Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        for (auto it = flyingInfo_.begin(); it != flyingInfo_.end(); ++it) {
            if (!it->ready) {
                continue;
            }
            auto* urb = reinterpret_cast<usbdevfs_urb*>(it->urb->data);
            urb->status = it->status;
            urb->actual_length = it->actual;
            UMockdevIoctlData* pointer =
                umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), nullptr);
            umockdev_ioctl_data_set_ptr(pointer, 0, it->urb);
            umockdev_ioctl_client_complete(client, 0, 0);
            umockdev_ioctl_data_unref(pointer);
            umockdev_ioctl_data_unref(it->buffer);
            umockdev_ioctl_data_unref(it->urb);
            flyingInfo_.erase(it);
            return TRUE;
        }
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return TRUE;
    }

    std::string serial_;
    std::string devnode_;
    std::string syspath_;
    UMockdevIoctlBase* handler_ = nullptr;
    std::int32_t simHandle_ = -1;
    std::vector<UMockdevIoctlData*> flying_;
    std::vector<Flying> flyingInfo_;
};

class LibUsbUmockdevTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CTest runs this program under umockdev-wrapper; without its preload
        // library libusb would see the real bus.
        const char* preload = std::getenv("LD_PRELOAD");
        ASSERT_TRUE(preload != nullptr && std::strstr(preload, "umockdev-preload") != nullptr)
            << "run under umockdev-wrapper";
        testbed_ = umockdev_testbed_new();
    }
    void TearDown() override {
        usb_.reset();
        devices_.clear();
        if (testbed_ != nullptr) {
            g_object_unref(testbed_);
        }
    }
    FakeUsbDevice& AddDevice(int devnum, const std::string& serial,
                             const std::string& sysfs = "serial") {
        devices_.push_back(std::make_unique<FakeUsbDevice>(testbed_, devnum, serial, sysfs));
        devices_.back()->sim.SetClock(&clock);
        return *devices_.back();
    }
    // libusb is started after the devices exist, as a program finds them.
    CLibUsbBackend& Usb() {
        if (!usb_) {
            usb_ = std::make_unique<CLibUsbBackend>();
        }
        return *usb_;
    }

    UMockdevTestbed* testbed_ = nullptr;
    std::vector<std::unique_ptr<FakeUsbDevice>> devices_;
    std::unique_ptr<CLibUsbBackend> usb_;
    ScriptedPrompts prompts;
    FixedClock clock{1700000000};
};

TEST_F(LibUsbUmockdevTest, FindsTheLoggerBySerialWithoutOpeningIt) {
    AddDevice(2, "some-other-device");
    FakeUsbDevice& logger = AddDevice(3, "40r-0042");
    CLoggerLink link(Usb());
    std::uint32_t count = 0;
    ASSERT_EQ(Usb().DeviceCount(count), 0);
    ASSERT_EQ(count, 2u);
    std::vector<std::string> serials;
    for (std::uint32_t i = 0; i < count; ++i) {
        UsbDeviceStrings strings;
        ASSERT_EQ(Usb().DeviceStrings(i, strings), 0);
        ASSERT_TRUE(strings.serial.has_value());
        serials.push_back(*strings.serial);
    }
    const int index = link.FindLogger();
    ASSERT_GE(index, 0);
    EXPECT_EQ(serials[static_cast<std::size_t>(index)], "40r-0042");
    // The system's device database gave the strings: nothing was opened.
    EXPECT_EQ(Usb().stringReads(), 0);
    EXPECT_EQ(logger.stringRequests, 0);
    EXPECT_EQ(link.FindLogger(), index);
    EXPECT_EQ(logger.stringRequests, 0);
}

TEST_F(LibUsbUmockdevTest, FoundByProductStringWhenTheSerialIsUnreadable) {
    FakeUsbDevice& logger = AddDevice(2, "vxl_qm-540-r", "product");
    CLoggerLink link(Usb());
    EXPECT_EQ(link.FindLogger(), 0);
    EXPECT_EQ(Usb().stringReads(), 0);
    EXPECT_EQ(logger.stringRequests, 0);
    EXPECT_FALSE(link.accessDenied());
}

TEST_F(LibUsbUmockdevTest, DeviceThatCannotBeOpenedIsSkippedAndTriedAgainLater) {
    // The system knows neither string: they are read by opening the device.
    AddDevice(2, "vxl_qm-540-r", "");
    CLoggerLink link(Usb());
    // A folder in place of its device node makes the open fail while the device
    // stays listed, as a node without access rights would.
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    const std::string node = std::string(root) + "/dev/bus/usb/001/002";
    g_free(root);
    const std::string aside = node + ".aside";
    ASSERT_EQ(std::rename(node.c_str(), aside.c_str()), 0);
    ASSERT_EQ(mkdir(node.c_str(), 0700), 0);
    EXPECT_EQ(link.FindLogger(), -1);
    EXPECT_EQ(Usb().stringReads(), 1);
    for (int poll = 0; poll < 9; ++poll) {
        EXPECT_EQ(link.FindLogger(), -1);
    }
    EXPECT_EQ(Usb().stringReads(), 1) << "a failing device is not opened at every poll";
    ASSERT_EQ(rmdir(node.c_str()), 0);
    ASSERT_EQ(std::rename(aside.c_str(), node.c_str()), 0);
    EXPECT_EQ(link.FindLogger(), 0) << "tried again ten polls after the failure";
    EXPECT_EQ(Usb().stringReads(), 2);
}

TEST_F(LibUsbUmockdevTest, DownloadRunsThroughLibusb) {
    FakeUsbDevice& device = AddDevice(2, "vxl_qm-540-r");
    test::SessionDriver run(Usb(), clock, prompts);
    const CQMDoc& doc = run.doc;
    ASSERT_TRUE(run.Download());
    EXPECT_TRUE(prompts.log.empty());

    // The same memory read straight from the simulated logger.
    CSimulatedLogger direct;
    direct.SetClock(&clock);
    test::SessionDriver directRun(direct, clock, prompts);
    const CQMDoc& expected = directRun.doc;
    ASSERT_TRUE(directRun.Download());
    EXPECT_EQ(doc.record().samples, expected.record().samples);
    EXPECT_EQ(doc.record().freeFallEvents, expected.record().freeFallEvents);
    EXPECT_EQ(doc.record().header, expected.record().header);
    EXPECT_EQ(device.claims, 1);
    EXPECT_EQ(device.releases, 1);
    EXPECT_EQ(run.link.handle(), -1);
}

TEST_F(LibUsbUmockdevTest, SetupLiveAndSpectralCommandsRunThroughLibusb) {
    FakeUsbDevice& device = AddDevice(2, "vxl_qm-540-r");
    test::SessionDriver run(Usb(), clock, prompts);
    const CQMDoc& doc = run.doc;
    MeasurementHeader setup;
    setup.rateCode = (10 << 2) | 1;
    setup.ledCycle = 20;
    setup.startYear = 2026;
    run.link.record() = setup;
    ASSERT_TRUE(run.WriteSetup());
    {
        std::lock_guard<std::mutex> lock(device.mutex);
        EXPECT_EQ(device.sim.setup(), setup);
    }

    device.sim.liveScript = {{100, 200, 300}, {-4, 8, 1000}};
    run.link.record().rateCode = 500;
    ASSERT_EQ(run.StartLive(2), test::LiveStatus::Running);
    ASSERT_EQ(run.Tick(), test::LiveStatus::Finished);
    ASSERT_EQ(doc.record().samples.size(), 2u);
    EXPECT_EQ(doc.record().samples[1], ToSample({-4, 8, 1000}));

    ASSERT_TRUE(run.BeginSpectral());
    ASSERT_TRUE(run.Cycle());
    run.EndSpectral();
    EXPECT_EQ(doc.record().samples.size(), 256u);
    EXPECT_EQ(doc.display().spectrum.size(), 256u);
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(LibUsbUmockdevTest, TimeoutAndStallFailTheTransferAndTheLinkGoesOn) {
    FakeUsbDevice& device = AddDevice(2, "vxl_qm-540-r");
    CLibUsbBackend& usb = Usb();
    std::uint32_t count = 0;
    ASSERT_EQ(usb.DeviceCount(count), 0);
    UsbDeviceStrings strings;
    ASSERT_EQ(usb.DeviceStrings(0, strings), 0);
    std::int32_t handle = -1;
    ASSERT_EQ(usb.Open(0, handle), 0);

    // A read with no command before it is never answered: libusb's own timeout
    // (kept short here) discards the URB.
    std::uint8_t reply[22] = {};
    std::uint32_t done = 0;
    EXPECT_NE(usb.Read(handle, reply, 22, done, 20), 0);
    EXPECT_EQ(device.discards, 1);

    // A stalled IN endpoint fails the read and is cleared for the next exchange.
    const Command header = ReadHeaderCommand();
    ASSERT_EQ(usb.Write(handle, header.data(), 3, done, 1000), 0);
    device.stallNextIn = true;
    EXPECT_NE(usb.Read(handle, reply, 22, done, 1000), 0);
    EXPECT_EQ(device.clearHalts, 1);
    ASSERT_EQ(usb.Write(handle, header.data(), 3, done, 1000), 0);
    ASSERT_EQ(usb.Read(handle, reply, 22, done, 1000), 0);
    EXPECT_EQ(done, 22u);
    EXPECT_EQ(MeasurementHeader::FromBytes(reply).sampleCount, 600u * 6u);
    usb.Close(handle);
}

TEST_F(LibUsbUmockdevTest, UnplugDuringADownloadFailsItCleanly) {
    FakeUsbDevice& device = AddDevice(2, "vxl_qm-540-r");
    test::SessionDriver run(Usb(), clock, prompts);
    ASSERT_EQ(run.link.FindLogger(), 0);
    {
        std::lock_guard<std::mutex> lock(device.mutex);
        device.unplugged = true;
    }
    EXPECT_FALSE(run.Download());
    EXPECT_EQ(prompts.Messages(), QStringList{"Failed reading data from the datalogger."});
    EXPECT_EQ(run.link.handle(), -1);
    EXPECT_TRUE(run.doc.record().samples.empty());
}

TEST_F(LibUsbUmockdevTest, BoundKernelDriverIsDetachedAndGivenBack) {
    FakeUsbDevice& device = AddDevice(2, "vxl_qm-540-r");
    device.kernelDriverBound = true;
    CLoggerLink link(Usb());
    ASSERT_TRUE(link.ProbeLogger());
    EXPECT_EQ(device.disconnects, 1);
    EXPECT_EQ(device.claims, 1);
    EXPECT_EQ(device.connects, 1);
    EXPECT_TRUE(device.kernelDriverBound);
}

TEST_F(LibUsbUmockdevTest, RepliesPaddedToWholePacketsAreCutToTheirCount) {
    FakeUsbDevice& device = AddDevice(2, "vxl_qm-540-r");
    device.sim.faults().overflowAll = true;
    test::SessionDriver run(Usb(), clock, prompts);
    const CQMDoc& doc = run.doc;
    ASSERT_TRUE(run.Download()) << run.link.lastError();
    CSimulatedLogger direct;
    direct.SetClock(&clock);
    test::SessionDriver directRun(direct, clock, prompts);
    const CQMDoc& expected = directRun.doc;
    ASSERT_TRUE(directRun.Download());
    EXPECT_EQ(doc.record().samples, expected.record().samples);
    EXPECT_EQ(doc.record().freeFallEvents, expected.record().freeFallEvents);
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(LibUsbUmockdevTest, LateReplyIsDrainedAndNotTakenForTheNextAnswer) {
    FakeUsbDevice& device = AddDevice(2, "vxl_qm-540-r");
    ASSERT_EQ(CLoggerLink(Usb()).FindLogger(), 0);
    CUsbChannel channel(Usb());
    std::vector<std::string> lines;
    channel.log = [&](const std::string& line) { lines.push_back(line); };
    ASSERT_EQ(channel.Open(0), 0);
    // The header's reply comes after its read gave up (a short timeout here).
    device.sim.faults().late = 1;
    const Command header = ReadHeaderCommand();
    std::uint8_t reply[22] = {};
    ASSERT_TRUE(channel.Write(header.data(), 3, 1000, true));
    EXPECT_FALSE(channel.Read(reply, 22, 30, false));
    EXPECT_EQ(channel.lastError(), "LIBUSB_ERROR_TIMEOUT");
    // A live start now gets its own 6-byte reply, not the stale header.
    const Command live = StartLiveCommand(1000);
    device.sim.liveScript = {{100, 200, 300}};
    ASSERT_TRUE(channel.Write(live.data(), 3, 1000, true));
    std::uint8_t sample[6] = {};
    ASSERT_TRUE(channel.Read(sample, 6, 1000, false)) << channel.lastError();
    EXPECT_EQ(DecodeLiveRecord(sample), (ReadingMg{100, 200, 300}));
    channel.Close();
    // The diagnostic lines name each transfer with libusb's status.
    const auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("OUT 3 of 3 bytes, timeout 1000 ms, LIBUSB_SUCCESS: 00 00 00"));
    EXPECT_TRUE(has("IN 0 of 64 bytes, timeout 30 ms, LIBUSB_ERROR_TIMEOUT"));
    EXPECT_TRUE(has("IN (drain) 22 of 512 bytes"));
}

// umockdev lets root open a node of mode 000, so this runs as another user: CTest
// starts it once more as nobody (see CMakeLists.txt).
TEST_F(LibUsbUmockdevTest, AccessDeniedIsToldAndTheOpenFails) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root opens any device node; the run as nobody covers this";
    }
    AddDevice(2, "vxl_qm-540-r");
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    const std::string node = std::string(root) + "/dev/bus/usb/001/002";
    g_free(root);
    ASSERT_EQ(chmod(node.c_str(), 0), 0);
    test::SessionDriver run(Usb(), clock, prompts);
    CLoggerLink& link = run.link;
    std::vector<bool> told;
    Usb().accessNotice().changed = [&](bool denied) { told.push_back(denied); };
    EXPECT_EQ(link.FindLogger(), 0) << "found without opening";
    EXPECT_TRUE(link.accessDenied());
    EXPECT_FALSE(run.Download());
    EXPECT_EQ(prompts.Messages(), QStringList{kAccessDeniedText})
        << "an open the system denies is told";
    EXPECT_TRUE(link.accessDenied());
    EXPECT_EQ(told, std::vector<bool>{true});
    ASSERT_EQ(chmod(node.c_str(), 0666), 0);
    EXPECT_TRUE(link.ProbeLogger());
    EXPECT_FALSE(link.accessDenied());
}

} // namespace
} // namespace quiver

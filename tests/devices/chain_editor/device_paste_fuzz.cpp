// Any byte string is a device clipboard file: pasting it, at the top level, into a device or over
// one, must never crash, hang or leak, and leaves a chain whose text reads back to itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "devices/chain/emptied_after_input.h"
#include "devices/chain/stored_values.h"
#include "devices/chain_editor/editor_fixture.h"
#include "foundation/clipboard.h"

using namespace ZADRIX;

namespace
{

void Check(bool ok)
{
    if (!ok) std::abort();
}

struct Pasteboard : ClipboardTransport
{
    bool PutFilePath(const std::string& path) override
    {
        Path = path;
        return true;
    }
    std::string GetFirstFilePath() override { return Path; }
    std::string Path;
};

// The chain every paste starts from: an oscillator with an envelope under it, then an equaliser.
const std::string kStart = "<QX-OSC><Children><QX-ENV></QX-ENV></Children></QX-OSC><QX-EQ></QX-EQ>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One instance for the whole run; every input starts from the same chain.
    static test::EditorFixture* fixture = []
    {
        auto* f = new test::EditorFixture(8);
        f->main.mTailLength = 0;
        return f;
    }();
    static std::string folder = []
    {
        std::string pattern = "/tmp/pelvonar-paste-fuzz-XXXXXX";
        Check(mkdtemp(pattern.data()) != nullptr);
        return pattern;
    }();
    static std::shared_ptr<Pasteboard> pasteboard = []
    {
        auto board = std::make_shared<Pasteboard>();
        SetClipboardTransport(board);
        return board;
    }();

    // The first byte names the file's type and where the paste goes; the rest is the file.
    const int selector = size > 0 ? data[0] : 0;
    const std::vector<std::string> tags = DeviceManager::GetAllDeviceNames();
    const std::string path =
        folder + "/" + tags[static_cast<std::size_t>(selector) % tags.size()] + ".PelvonarDevice";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (size > 1)
            file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    pasteboard->Path = path;
    GetClipBoardPath(path);

    DeviceManager& chain = fixture->main;
    const test::EmptiedAfterInput emptied(chain);
    chain.StringToDevices(kStart, nullptr);
    const std::vector<PelvonarDevice*> devices = chain.GetAllDevices();
    Check(devices.size() == 3);
    PelvonarDevice* targets[] = {nullptr, devices[0], devices[1], devices[2]};
    PelvonarDevice* target = targets[(selector >> 4) & 3];
    chain.mEditor->RequestPaste(target, (selector & 0x40) ? 1 : -1, (selector & 0x80) != 0);
    chain.OnIdle();

    Check(chain.GetRenderedDevices().size() <= static_cast<std::size_t>(DeviceManager::kMaxDevices));
    const std::string written = chain.DevicesToString();
    const StorageProcessor::StorageItem root(written, "");
    chain.StringToDevices(written, FindDirectChild(root, "QX-Devices"));
    Check(chain.DevicesToString() == written);
    return 0;
}

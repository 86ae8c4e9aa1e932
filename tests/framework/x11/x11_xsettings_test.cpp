/*
 * Builds XSettings property blobs byte by byte and checks FindXSettingsInt against them. Blob
 * writes a 12-byte header of byte-order flag, serial and setting count, then each setting as type,
 * name and serial followed by its value. Find hands the bytes, optionally shortened from the end,
 * to FindXSettingsInt with -1 as fallback, so every failed lookup reads -1.
 */
#include "framework/x11/x11_xsettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ZADRIX
{
namespace
{

// Builds an _XSETTINGS_SETTINGS blob in either byte order.
class Blob
{
  public:
    explicit Blob(bool msb) : mMsb(msb)
    {
        // Byte 0 is 1 for most-significant-byte-first, else 0; three pad bytes follow.
        mBytes = {static_cast<unsigned char>(msb ? 1 : 0), 0, 0, 0};
        Card(7, 4); // serial
        Card(0, 4); // count, patched as settings are added
    }
    Blob& Int(const std::string& name, int32_t value)
    {
        Head(0, name);
        Card(static_cast<uint32_t>(value), 4);
        return *this;
    }
    Blob& Text(const std::string& name, const std::string& value)
    {
        Head(1, name);
        Card(static_cast<uint32_t>(value.size()), 4);
        Padded(value);
        return *this;
    }
    Blob& Color(const std::string& name)
    {
        Head(2, name);
        mBytes.insert(mBytes.end(), 8, 0xff);
        return *this;
    }
    int Find(const char* name, size_t cut = 0) const
    {
        // cut drops trailing bytes, so cut 1 leaves the last integer one byte short.
        return FindXSettingsInt(mBytes.data(), mBytes.size() - cut, name, -1);
    }

  private:
    void Card(uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            mBytes.push_back(static_cast<unsigned char>(v >> (8 * (mMsb ? bytes - 1 - i : i))));
    }
    void Padded(const std::string& s)
    {
        mBytes.insert(mBytes.end(), s.begin(), s.end());
        // Pads the whole blob, but every field before starts aligned, so this pads just s: 13-byte
        // "Net/ThemeName" gets 3 zeros.
        while (mBytes.size() % 4)
            mBytes.push_back(0);
    }
    void Head(int type, const std::string& name)
    {
        mBytes.push_back(static_cast<unsigned char>(type));
        mBytes.push_back(0);
        Card(static_cast<uint32_t>(name.size()), 2);
        Padded(name);
        Card(3, 4); // last-change serial
        // Patches the count at bytes 8..11, in the blob's byte order, after each setting.
        const uint32_t n = ++mCount;
        for (int i = 0; i < 4; ++i)
            mBytes[8 + i] = static_cast<unsigned char>(n >> (8 * (mMsb ? 3 - i : i)));
    }

    bool mMsb;
    uint32_t mCount = 0;
    std::vector<unsigned char> mBytes;
};

TEST(XSettings, FindsTheIntegerPastOtherSettingsInEitherByteOrder)
{
    for (bool msb : {false, true})
    {
        Blob b(msb);
        b.Text("Net/ThemeName", "Adwaita-dark")
            .Color("Gtk/Colour")
            .Int("Net/DoubleClick", 9)
            .Int("Net/DoubleClickTime", 250);
        EXPECT_EQ(b.Find("Net/DoubleClickTime"), 250) << msb;
        EXPECT_EQ(b.Find("Net/DoubleClick"), 9) << "names match whole, not by prefix";
        EXPECT_EQ(b.Find("Net/ThemeName"), -1) << "a string is no integer";
        EXPECT_EQ(b.Find("Net/CursorBlinkTime"), -1);
        EXPECT_EQ(b.Find("Net/DoubleClickTime", 1), -1) << "cut short";
    }
}

TEST(XSettings, DamagedDataFallsBack)
{
    Blob b(false);
    b.Text("Net/ThemeName", "x").Int("Net/DoubleClickTime", 250);
    EXPECT_EQ(FindXSettingsInt(nullptr, 0, "Net/DoubleClickTime", -1), -1);
    // A little-endian count of 0x7fffffff with no settings after it.
    const unsigned char header[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f}; // many, none present
    EXPECT_EQ(FindXSettingsInt(header, sizeof header, "Net/DoubleClickTime", -1), -1);
    for (size_t cut = 1; cut < 40; ++cut)
        EXPECT_EQ(b.Find("Net/DoubleClickTime", cut), -1) << cut;
}

TEST(XSettings, DefaultDoubleClickTimeWithoutADisplay)
{
    EXPECT_EQ(ReadDoubleClickTimeMs(nullptr), 400);
}

} // namespace
} // namespace ZADRIX

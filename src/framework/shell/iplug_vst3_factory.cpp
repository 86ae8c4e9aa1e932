/*
 * Exposes a plug-in to a VST3 host through one static factory that advertises a single class,
 * described by a FactoryDescription and built by a caller-supplied make function. GetVST3Factory
 * creates the factory on its first call and hands it out with an added reference. createInstance
 * checks the requested class ID, builds the plug-in under a process-wide mutex and returns the
 * interface asked for. Class text is copied into the fixed-size SDK fields, truncated and always
 * terminated.
 */
#include "framework/shell/iplug_vst3_factory.h"

#include "framework/shell/iplug_vst3.h"

#include "pluginterfaces/base/funknown.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

using namespace Steinberg;

namespace ZADRIX
{
namespace
{

template <size_t N> void CopyText(char8 (&out)[N], const char* text)
{
    // strncpy leaves no terminator when the text fills the field, so the last byte is forced to
    // zero; a null text becomes an empty string.
    std::strncpy(out, text ? text : "", N - 1);
    out[N - 1] = 0;
}

template <size_t N> void CopyText16(char16 (&out)[N], const char* text)
{
    size_t i = 0;
    // Stops at the text's end or at N-1 characters, so a null text yields an empty string.
    for (; text && text[i] && i < N - 1; ++i)
        out[i] = static_cast<char16>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

class Factory final : public IPluginFactory3
{
  public:
    Factory(const FactoryDescription& description, MakePlugFunc makePlug)
        : mDescription(description), mMakePlug(makePlug),
          mClassID(MakeProcessorClassID(description.mfrID, description.uniqueID))
    {
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (!obj) return kInvalidArgument;
        // All four factory interfaces are answered with the same IPluginFactory3 pointer, since
        // each interface extends the one before it.
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid))
        {
            addRef();
            *obj = static_cast<IPluginFactory3*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The factory lives as long as the module; counting only keeps hosts honest.
    uint32 PLUGIN_API addRef() override { return ++mRefCount; }
    // The count never wraps below zero and the static object is never deleted.
    uint32 PLUGIN_API release() override { return mRefCount > 0 ? --mRefCount : 0; }

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override
    {
        if (!info) return kInvalidArgument;
        *info = {};
        CopyText(info->vendor, mDescription.vendor);
        CopyText(info->url, mDescription.url);
        CopyText(info->email, mDescription.email);
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }

    int32 PLUGIN_API countClasses() override { return 1; }

    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override
    {
        // Only index 0 exists, matching countClasses.
        if (index != 0 || !info) return kInvalidArgument;
        *info = {};
        mClassID.toTUID(info->cid);
        info->cardinality = mDescription.cardinality;
        CopyText(info->category, mDescription.category);
        CopyText(info->name, mDescription.className);
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override
    {
        if (index != 0 || !info) return kInvalidArgument;
        *info = {};
        mClassID.toTUID(info->cid);
        info->cardinality = mDescription.cardinality;
        CopyText(info->category, mDescription.category);
        CopyText(info->name, mDescription.className);
        info->classFlags = mDescription.classFlags;
        CopyText(info->subCategories, mDescription.subCategories);
        CopyText(info->vendor, mDescription.classVendor);
        CopyText(info->version, mDescription.version);
        CopyText(info->sdkVersion, mDescription.sdkVersion);
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override
    {
        if (index != 0 || !info) return kInvalidArgument;
        *info = {};
        mClassID.toTUID(info->cid);
        info->cardinality = mDescription.cardinality;
        CopyText(info->category, mDescription.category);
        // Name, vendor, version and SDK version are widened to 16-bit text, while category and
        // subcategories stay 8-bit, as PClassInfoW defines them.
        CopyText16(info->name, mDescription.className);
        info->classFlags = mDescription.classFlags;
        CopyText(info->subCategories, mDescription.subCategories);
        CopyText16(info->vendor, mDescription.classVendor);
        CopyText16(info->version, mDescription.version);
        CopyText16(info->sdkVersion, mDescription.sdkVersion);
        return kResultOk;
    }

    tresult PLUGIN_API setHostContext(FUnknown*) override { return kResultOk; }

    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        // A class ID other than the one derived from mfrID and uniqueID gets kNoInterface.
        if (!cid || !iid || !FUnknownPrivate::iidEqual(cid, mClassID.toTUID())) return kNoInterface;
        IPlugVST3* plug = MakePlugSerialised(mMakePlug);
        if (!plug) return kResultFalse;
        const tresult result = plug->queryInterface(iid, obj);
        // A new plug-in starts with a count of 1; a successful query raises it to 2, and this
        // release brings it back to 1, owned by the caller.
        plug->release(); // the caller holds the reference queryInterface added
        return result;
    }

  private:
    FactoryDescription mDescription;
    MakePlugFunc mMakePlug;
    FUID mClassID;
    std::atomic<uint32> mRefCount{0};
};

} // namespace

FUID MakeProcessorClassID(int mfrID, int uniqueID)
{
    // The first two words are fixed and the last two are the IDs: mfrID 0x41424344 with uniqueID 7
    // gives the words 0xF2AEE70D, 0x00DE4F4E, 0x41424344, 0x00000007.
    return FUID(0xF2AEE70D, 0x00DE4F4E, static_cast<uint32>(mfrID), static_cast<uint32>(uniqueID));
}

IPluginFactory* GetVST3Factory(const FactoryDescription& description, MakePlugFunc makePlug)
{
    // Built once; later calls return the same factory and ignore their arguments.
    static Factory factory(description, makePlug);
    factory.addRef();
    return &factory;
}

IPlugVST3* MakePlugSerialised(MakePlugFunc makePlug)
{
    static std::mutex constructionMutex;
    // Constructions run one at a time across all threads and all calls.
    std::lock_guard<std::mutex> lock(constructionMutex);
    try
    {
        return makePlug ? makePlug() : nullptr;
    }
    catch (...)
    {
        // A failed construction has already destroyed what it built; the
        // exception must not cross into the host.
        return nullptr;
    }
}

} // namespace ZADRIX

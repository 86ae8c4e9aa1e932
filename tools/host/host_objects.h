// The host-side VST3 objects our host hands to a plug-in: the application
// context, a component handler that records what the plug-in reports, event
// lists, parameter-change queues and an in-memory stream.
#pragma once

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ZADRIX::Host
{

// Objects the host owns on the stack or as members: the reference count is
// kept for the plug-in's sake but never deletes.
#define PELVONAR_HOST_OWNED_REFCOUNT                                                                         \
    Steinberg::uint32 PLUGIN_API addRef() override                                                           \
    {                                                                                                        \
        return ++mRefs;                                                                                      \
    }                                                                                                        \
    Steinberg::uint32 PLUGIN_API release() override                                                          \
    {                                                                                                        \
        return --mRefs;                                                                                      \
    }                                                                                                        \
    std::atomic<Steinberg::uint32> mRefs{1};

// The application context handed to the plug-in at initialize; it only reports a name and refuses
// to create objects.
class HostApplication final : public Steinberg::Vst::IHostApplication
{
  public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid,
                                                 void** obj) override;
    // The objects are owned by the host, so the plug-in's releases never delete them and the count
    // starts at 1.
    PELVONAR_HOST_OWNED_REFCOUNT
};

// One call the plug-in made on the component handler.
struct HandlerCall
{
    // The order matches the ComponentHandler callbacks that record each kind; requestOpenEditor
    // has no kind because it is not logged.
    enum Kind
    {
        kBeginEdit,
        kPerformEdit,
        kEndEdit,
        kRestartComponent,
        kSetDirty,
        kStartGroupEdit,
        kFinishGroupEdit
    };
    Kind kind;
    // The parameter id for edit calls, the restart flags for kRestartComponent, and 0 for the
    // rest.
    Steinberg::uint32 id;
    // The normalized value for kPerformEdit, 1.0 or 0.0 for kSetDirty, and 0 otherwise.
    double value;
};

// A log of component-handler calls, so the host can check afterwards which edits and restarts the
// plug-in reported and in what order.
class ComponentHandler final : public Steinberg::Vst::IComponentHandler,
                               public Steinberg::Vst::IComponentHandler2
{
  public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
    Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString name) override;
    Steinberg::tresult PLUGIN_API startGroupEdit() override;
    Steinberg::tresult PLUGIN_API finishGroupEdit() override;
    PELVONAR_HOST_OWNED_REFCOUNT

    std::vector<HandlerCall> Calls() const;
    // Clears the log, so a later Calls() shows only what happened after this point.
    void Clear();

  private:
    void Record(HandlerCall call);
    // Mutable so the const Calls() can lock it.
    mutable std::mutex mMutex;
    std::vector<HandlerCall> mCalls;
};

// An input event list with a fixed capacity: addEvent refuses instead of growing, so no allocation
// happens while the plug-in processes.
class EventList final : public Steinberg::Vst::IEventList
{
  public:
    // The reserved capacity is the limit addEvent enforces; the vector may reserve more than
    // asked, and that larger size then becomes the limit.
    explicit EventList(size_t capacity = 4096) { mEvents.reserve(capacity); }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::int32 PLUGIN_API getEventCount() override
    {
        return static_cast<Steinberg::int32>(mEvents.size());
    }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;
    PELVONAR_HOST_OWNED_REFCOUNT

    void Clear() { mEvents.clear(); }
    // Lets the host inspect what was queued, including events a plug-in added to an output list.
    const std::vector<Steinberg::Vst::Event>& Events() const { return mEvents; }
    void AddNoteOn(int offset, int channel, int pitch, float velocity);
    // Release velocity defaults to 0.
    void AddNoteOff(int offset, int channel, int pitch, float velocity = 0.0f);

  private:
    std::vector<Steinberg::Vst::Event> mEvents;
};

class ParamValueQueue final : public Steinberg::Vst::IParamValueQueue
{
  public:
    // The id is fixed for the queue's lifetime; ParameterChanges uses it to find this queue again.
    explicit ParamValueQueue(Steinberg::Vst::ParamID id) : mId(id) {}
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override
    {
        return static_cast<Steinberg::int32>(mPoints.size());
    }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;
    PELVONAR_HOST_OWNED_REFCOUNT

  private:
    Steinberg::Vst::ParamID mId;
    // Each pair is (sample offset within the block, normalized value), kept in the order added.
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> mPoints;
};

// The parameter changes for one block, with one queue per parameter id, created on first use and
// reused after that.
class ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
  public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override
    {
        return static_cast<Steinberg::int32>(mQueues.size());
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;
    PELVONAR_HOST_OWNED_REFCOUNT

    void Clear() { mQueues.clear(); }
    // Appends one point to the queue for id, creating the queue if needed.
    void Add(Steinberg::Vst::ParamID id, int offset, double value);

  private:
    // Owned through unique_ptr so queue addresses stay fixed while the vector grows.
    std::vector<std::unique_ptr<ParamValueQueue>> mQueues;
};

// An in-memory IBStream for state save and load: writes grow the buffer at the cursor, and reads
// copy out from it.
class MemoryStream final : public Steinberg::IBStream
{
  public:
    MemoryStream() = default;
    // Takes the bytes by value and moves them in; the cursor starts at 0, so reading begins at the
    // first byte.
    explicit MemoryStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                       Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;
    PELVONAR_HOST_OWNED_REFCOUNT

    const std::vector<uint8_t>& Bytes() const { return mBytes; }

  private:
    std::vector<uint8_t> mBytes;
    // May sit past mBytes.size() after a seek; read then yields nothing and write zero-fills the
    // gap.
    size_t mPos = 0;
};

} // namespace ZADRIX::Host

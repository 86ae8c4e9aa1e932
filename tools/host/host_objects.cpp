/*
 * Implements the host-side VST3 objects that the host passes to a plug-in. Each queryInterface
 * hands out only FUnknown and the object's own interface, and the component handler also hands out
 * IComponentHandler2. The component handler turns each edit, restart, dirty and group-edit
 * notification into a HandlerCall, guarded by a mutex, so the calls can be read back later. Event
 * lists, parameter queues and parameter changes are vectors that the host fills and the plug-in
 * reads by index. MemoryStream is a byte buffer with a cursor, and it grows on write.
 */
#include "host/host_objects.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZADRIX::Host
{
namespace
{
// Shared queryInterface for objects with one VST3 interface: a request for FUnknown or Interface
// returns self with one added reference, and anything else clears *obj.
template <class Interface> tresult QueryOne(Interface* self, const TUID iid, void** obj)
{
    if (!obj) return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Interface::iid))
    {
        self->addRef();
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
} // namespace

tresult PLUGIN_API HostApplication::queryInterface(const TUID iid, void** obj)
{
    return QueryOne<IHostApplication>(this, iid, obj);
}

tresult PLUGIN_API HostApplication::getName(String128 name)
{
    // The ASCII text is widened one char per char16; at most 127 characters are copied, so the
    // terminator always fits in the 128-slot String128 (here 13 characters, terminator at index
    // 13).
    const char* text = "Pelvonar Host";
    size_t i = 0;
    for (; text[i] && i < 127; ++i)
        name[i] = static_cast<char16>(text[i]);
    name[i] = 0;
    return kResultOk;
}

// The host creates no objects for the plug-in; *obj is cleared so a caller that ignores the result
// does not read a stale pointer.
tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** obj)
{
    if (obj) *obj = nullptr;
    return kResultFalse;
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj)
{
    if (!obj) return kInvalidArgument;
    // FUnknown is answered through the IComponentHandler base, because the class has two FUnknown
    // bases and an unqualified cast would be ambiguous.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
        FUnknownPrivate::iidEqual(iid, IComponentHandler::iid))
        *obj = static_cast<IComponentHandler*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IComponentHandler2::iid))
        *obj = static_cast<IComponentHandler2*>(this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // Reached only on a match; both bases share the single mRefs counter from the refcount macro.
    addRef();
    return kResultOk;
}

void ComponentHandler::Record(HandlerCall call)
{
    // The plug-in can report edits on its own threads while the host reads or clears the log, so
    // every access to mCalls takes this lock.
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(call);
}

std::vector<HandlerCall> ComponentHandler::Calls() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Returns a copy taken under the lock, so the caller can walk it while new calls keep
    // arriving.
    return mCalls;
}

void ComponentHandler::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.clear();
}

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id)
{
    Record({HandlerCall::kBeginEdit, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue value)
{
    Record({HandlerCall::kPerformEdit, id, value});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id)
{
    Record({HandlerCall::kEndEdit, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
    // The restart flags are stored in the id field, since HandlerCall has no field of their own.
    Record({HandlerCall::kRestartComponent, static_cast<uint32>(flags), 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::setDirty(TBool state)
{
    // setDirty has no parameter, so id is 0 and the state is encoded as 1.0 or 0.0 in value.
    Record({HandlerCall::kSetDirty, 0, state ? 1.0 : 0.0});
    return kResultOk;
}

// Opening an editor on request is refused, and the request is not logged.
tresult PLUGIN_API ComponentHandler::requestOpenEditor(FIDString)
{
    return kResultFalse;
}

tresult PLUGIN_API ComponentHandler::startGroupEdit()
{
    Record({HandlerCall::kStartGroupEdit, 0, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::finishGroupEdit()
{
    Record({HandlerCall::kFinishGroupEdit, 0, 0.0});
    return kResultOk;
}

tresult PLUGIN_API EventList::queryInterface(const TUID iid, void** obj)
{
    return QueryOne<IEventList>(this, iid, obj);
}

tresult PLUGIN_API EventList::getEvent(int32 index, Event& e)
{
    // Valid indices are 0 through getEventCount()-1; anything else leaves e untouched.
    if (index < 0 || index >= getEventCount()) return kInvalidArgument;
    e = mEvents[static_cast<size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Event& e)
{
    // Never grows on the audio thread: a full list refuses.
    if (mEvents.size() >= mEvents.capacity()) return kResultFalse;
    // Cannot reallocate because the capacity check above passed; the event is copied into the
    // list.
    mEvents.push_back(e);
    return kResultOk;
}

void EventList::AddNoteOn(int offset, int channel, int pitch, float velocity)
{
    Event e{};
    e.type = Event::kNoteOnEvent;
    e.sampleOffset = offset;
    e.noteOn.channel = static_cast<int16>(channel);
    e.noteOn.pitch = static_cast<int16>(pitch);
    e.noteOn.velocity = velocity;
    // A noteId of -1 means no note id, so the plug-in matches the note off by channel and pitch.
    e.noteOn.noteId = -1;
    // The result is not checked: once the list is full, the note is dropped without a signal.
    addEvent(e);
}

void EventList::AddNoteOff(int offset, int channel, int pitch, float velocity)
{
    Event e{};
    e.type = Event::kNoteOffEvent;
    e.sampleOffset = offset;
    e.noteOff.channel = static_cast<int16>(channel);
    e.noteOff.pitch = static_cast<int16>(pitch);
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = -1;
    addEvent(e);
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj)
{
    return QueryOne<IParamValueQueue>(this, iid, obj);
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= getPointCount()) return kInvalidArgument;
    sampleOffset = mPoints[static_cast<size_t>(index)].first;
    value = mPoints[static_cast<size_t>(index)].second;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    // The new point's index is its position before appending, for example 0 for the first point.
    index = getPointCount();
    // Points are kept in the order added; offsets are not sorted or merged.
    mPoints.emplace_back(sampleOffset, value);
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
    return QueryOne<IParameterChanges>(this, iid, obj);
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= getParameterCount()) return nullptr;
    return mQueues[static_cast<size_t>(index)].get();
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    // A linear search by id, so each parameter gets at most one queue and repeated adds reuse it.
    for (size_t i = 0; i < mQueues.size(); ++i)
    {
        if (mQueues[i]->getParameterId() == id)
        {
            index = static_cast<int32>(i);
            return mQueues[i].get();
        }
    }
    index = getParameterCount();
    // The queues sit behind unique_ptr so the pointers handed out stay valid when the vector
    // grows, until Clear() destroys them.
    mQueues.push_back(std::make_unique<ParamValueQueue>(id));
    return mQueues.back().get();
}

void ParameterChanges::Add(ParamID id, int offset, double value)
{
    int32 index = 0;
    // The index is only an out value for both calls; addPoint overwrites the queue index with the
    // point index, which is discarded.
    addParameterData(id, index)->addPoint(offset, value, index);
}

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj)
{
    return QueryOne<IBStream>(this, iid, obj);
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
    // The inner min keeps the subtraction from wrapping when a seek put mPos past the end: size 10
    // with mPos 6 and a request for 8 gives 4 bytes, and mPos 12 gives 0.
    const size_t n = std::min(static_cast<size_t>(numBytes), mBytes.size() - std::min(mPos, mBytes.size()));
    if (n) std::memcpy(buffer, mBytes.data() + mPos, n);
    // mPos only advances by what was copied, so a read at or past the end leaves it unchanged and
    // reports 0 bytes.
    mPos += n;
    if (numBytesRead) *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
    const size_t n = static_cast<size_t>(numBytes);
    // Writing past the end grows the buffer, and any gap left by an earlier seek is zero-filled:
    // mPos 8 in 10 bytes plus a 5-byte write gives 13 bytes.
    if (mPos + n > mBytes.size()) mBytes.resize(mPos + n);
    if (n) std::memcpy(mBytes.data() + mPos, buffer, n);
    mPos += n;
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = static_cast<int64>(mPos);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(mBytes.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    // Example: with 10 bytes, seek(-4, kIBSeekEnd) gives 6. Targets past the end are allowed and
    // only affect later reads and writes.
    const int64 target = base + pos;
    // A negative target is refused and the cursor stays where it was.
    if (target < 0) return kResultFalse;
    mPos = static_cast<size_t>(target);
    if (result) *result = target;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
    if (!pos) return kInvalidArgument;
    *pos = static_cast<int64>(mPos);
    return kResultOk;
}

} // namespace ZADRIX::Host

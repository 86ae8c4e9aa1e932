#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/chain/chain_renderer.h"
#include "devices/chain/device_context.h"
#include "devices/chain/device_types.h"
#include "devices/chain/pelvonar_device.h"
#include "foundation/storage.h"
#include "ui/plane.h"
#include "ui/plane_style.h"
#include "ui/tables/var_table.h"

namespace ZADRIX
{

struct Hub;
class DataPixelBridge;
class DeviceManagerEditor;

// One device chain: the device table as a tree (selection, solo, on/off, deletion), the
// render controller, the stored chain text and the chain's idle step. Everything runs on the
// idle thread; every change of what a render reads first stops the render and waits for it.
class DeviceManager
{
  public:
    // Adds a device of one type as a row (an instance of AddDevice<T>).
    using DeviceAdder = PelvonarDevice* (*)(DeviceManager& manager, int position, PelvonarDevice* parent,
                                            bool select);

    // Bounds on what a chain holds: devices nest at most kMaxNestingDepth levels (a top-level device
    // is at depth 0, so the deepest at kMaxNestingDepth - 1), and a chain takes no device beyond
    // kMaxDevices (those of every band counted), so that no text can exhaust the stack nor the time
    // and memory of a load. A stored chain beyond either bound counts as beyond the device bound, so
    // that a load refuses it whole; an edit that would pass either (an add, a paste, a move in the
    // table) is refused with a notice, so that every chain the instrument saves loads again. The
    // nesting bound is where loads have always stopped reading: a sound saved by an earlier build
    // loads as it did. No real sound comes near the device bound: the largest factory sound has 11
    // devices, and a chain of 256 tiles is 38,400 pixels wide at the design size.
    static constexpr int kMaxNestingDepth = 32;
    static constexpr int kMaxDevices = 256;

    DeviceManager();
    ~DeviceManager();
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // chainView: the time axis of the view that shows this chain (may be null); its data size is
    // pointed at the record length.
    void Construct(Hub* hub, DeviceContext* main, DataPixelBridge* chainView, const PlaneStyle& style,
                   bool waveDesignerChain);

    // Makes StringToDevice and AddDeviceOfType build T for its type number (T::kDeviceType);
    // until a type is registered its stored devices are kept as they were stored.
    template <class T> void RegisterDeviceType();
    // Whether a class was registered for the type number (the add-device menu offers only those).
    bool HasDeviceClass(int type) const;

    ChainKind Kind() const { return mIsWaveDesignerChain ? ChainKind::WaveDesigner : ChainKind::Main; }

    // --- the tree ---
    // Every device in table order: a row, then its current sub-chain's rows, recursively.
    std::vector<PelvonarDevice*> GetAllDevices() const;
    // Every device a render reads: table order, then the devices of sub-chains that are not current.
    std::vector<PelvonarDevice*> GetRenderedDevices() const;
    // The concrete objects of the devices of T's type, in table order.
    template <class T> std::vector<T*> GetAllDevicesOfThisType() const;
    // Every descendant through current sub-chains, depth first.
    std::vector<PelvonarDevice*> GetDeviceChildren(PelvonarDevice* device) const;
    PelvonarDevice* GetSelectedDevice() const;
    void SelectDevice(PelvonarDevice* device, bool hideOthers, bool scrollIntoView);
    // To the previous row when direction is not 0, else to the next.
    void MoveSelection(int direction);
    // The device's index among the devices of its parent's list (plus rows are not counted).
    int GetPosFromDeviceInParent(PelvonarDevice* device) const;
    // The row index, as adding a device takes it (plus rows counted), of the device at
    // `position` among parent's devices (the top level's when parent is null); -1 past them.
    int RowIndexOfPosition(PelvonarDevice* parent, int position) const;
    // The device's row in any sub-chain of the table, or none.
    VarTable::VarPtr GetVariableByDevice(const PelvonarDevice* device) const;
    PelvonarDevice* GetWaveDesignerDevice();

    // --- switches ---
    void ResetAllSoloStates();
    void SetDeviceSolo(PelvonarDevice* device, bool solo, bool withChildren);
    void SetAllDevicesOnOff(bool on);
    void UpdateSoloAndOnOffStateforMovedOrAddedDevice(PelvonarDevice* device);

    // A change queued for the chain's idle step (a deletion, a deletion of all, a paste, a sampler's
    // file, a device let go at a new place in the table) asks for its render as it is queued: the ask
    // is held until that step has applied the change, which then asks for its render itself. Without
    // the instance's render request (a chain on its own) nothing is counted.
    void AskForQueuedChange();
    // Asks for the render of the devices whose sound changed (their mNeedsUpdate, which is lowered):
    // the idle step's, and an activation's, which renders at once.
    void RequestRenderOfUpdatedDevices();

    // --- deletion ---
    // Queues the deletion for the next idle step.
    void DeleteDevice(PelvonarDevice* device);
    void DeleteDeviceOnIdle();
    void DeleteAllDevices();
    // Drops a row's sub-chains beyond the first keep, with every device in them (a band split
    // whose band count went down). Stops the render first.
    void DropSubChains(const VarTable::VarPtr& row, std::size_t keep);

    // --- rendering ---
    void TerminateProcessThread();
    // Snapshots every rendered device and rebuilds the processing tree.
    void SaveDeviceStates();
    // Snapshots one device, as the above does for each (no render running).
    void SaveDeviceState(PelvonarDevice& device);

    // --- creation and stored text ---
    // Adds a new T as a row of parent's current sub-chain (the top level without parent) at
    // position (-1 or past the end appends) and asks for its render at once; null when this chain
    // refuses the type. A type with band sub-chains provides mNumBands and SetNumBands(count, force),
    // which runs once its row exists.
    template <class T> PelvonarDevice* AddDevice(int position, PelvonarDevice* parent, bool select);
    // AddDevice of the class registered for a type number; null for an unknown number.
    PelvonarDevice* AddDeviceOfType(int type, int position, PelvonarDevice* parent, bool select);
    std::string DevicesToString() const;
    std::string DeviceToString(PelvonarDevice* device) const;
    void StringToDevices(const std::string& text, const StorageProcessor::StorageItem* item);
    PelvonarDevice* StringToDevice(const StorageProcessor::StorageItem& item, PelvonarDevice* parent,
                                   const std::string& text, int position);
    static bool IsValidDeviceByStorageItem(const StorageProcessor::StorageItem& item);
    // How many devices a chain of the kind would build from the device elements of group (a
    // "QX-Devices" group): each element it takes, with the children of its "Children" groups and
    // of a band split's other bands, as deep as a load reads them. Counting stops once it passes
    // limit.
    static std::size_t CountStoredDevices(const StorageProcessor::StorageItem& group, ChainKind kind,
                                          std::size_t limit);
    // The same for one device element (a pasted device with its children) that the chain would
    // build depth deep (the depth of its parent + 1).
    static std::size_t CountStoredDevice(const StorageProcessor::StorageItem& element, ChainKind kind,
                                         std::size_t limit, int depth = 0);
    // How deep a device of the chain nests: 0 at the top level.
    int NestingDepth(const PelvonarDevice* device) const;
    // How many levels a device and the devices under it take (those of every band counted): 1 for a
    // device without children, 0 for none.
    int NestedLevels(const PelvonarDevice* device) const;
    // Whether `levels` levels of devices fit under parent (at the top level without one) within
    // kMaxNestingDepth. When they do not, a notice says that the device was not `done` ("added",
    // "moved") and the caller changes nothing.
    bool NestingFits(const PelvonarDevice* parent, int levels, const char* done) const;
    // Whether the chain takes another device: it holds fewer than kMaxDevices.
    bool HasRoomForDevice() const;
    // How many more devices the chain takes.
    std::size_t RoomForDevices() const;
    static std::vector<std::string> GetAllDeviceNames();
    void SanitizeUniqueIDs();
    void InitDevices();
    // The chain a wave-designer chain starts with for a distortion.
    static const std::string& DistortionDesignerChainText();

    // --- the chain's idle step ---
    // Returns true when a queued delete-all asks for an undo step.
    bool OnIdle();
    bool GetUserInteracted();
    void UpdateRecordLength(bool scale, double factor);
    // Sets the record length; a length below one sample is refused.
    void SetRecordLength(int samples);
    // A handed-over render's pictures become the devices' shown ones (the hand-over, idle thread).
    void TakeRenderedPictures();
    // Each device shows its picture (a band split its current band's) in its frame, if built.
    void CopyAudioToDataDrawers();

    // The chain's editor (table hooks, menus, clipboard, attach order); null while headless. First,
    // so that it outlives the devices whose frames reach it.
    std::unique_ptr<DeviceManagerEditor> mEditor;
    Hub* mHub = nullptr;
    DataPixelBridge* mChainView = nullptr;  // not owned
    PelvonarDevice* mOwnerDevice = nullptr; // wave-designer chain: the main-chain device it designs for
    DeviceContext* mMain = nullptr;
    VarTable mDeviceTable; // "VT_Devices"
    int mRecordLength = 100;
    int mTailLength = 2001;
    bool mAnySolo = false;
    PlaneStyle mDeviceStyle = DefaultPlaneStyle();
    bool mIsWaveDesignerChain = false;
    bool mUserInteracted = false;
    std::function<void()> UserInteractedCallback = [] {};
    bool mDeleteAllPending = false;
    bool mAddUndoAfterDeleteAll = false;
    PelvonarDevice* mDeviceToDelete = nullptr;
    bool mDeleteDevicePending = false;
    Processor mProcessor;
    RenderRequest::Hold mQueuedAsks; // the asks of the changes queued for the next idle step

  private:
    template <class T>
    static PelvonarDevice* AddDeviceThunk(DeviceManager& manager, int position, PelvonarDevice* parent,
                                          bool select)
    {
        return manager.AddDevice<T>(position, parent, select);
    }

    // AddDevice's steps around the type's own: the kind check, the row, then selection, solo and the
    // ask for the new device's render.
    PelvonarDevice* InsertDevice(const std::shared_ptr<PelvonarDevice>& device, int position,
                                 PelvonarDevice* parent);
    PelvonarDevice* FinishAddDevice(PelvonarDevice* device, bool select);
    void UpdateAnySolo();
    // Replaces the wave designer's hand-over callbacks by ones that do nothing when the designed
    // device is among those about to be destroyed (the device and its sub-tree, or all).
    void DisarmWaveDesignerFor(PelvonarDevice* dying);
    void DisarmWaveDesignerForAll();
    void DisarmWaveDesigner();
    PelvonarDevice* StringToDeviceAt(const StorageProcessor::StorageItem& item, PelvonarDevice* parent,
                                     const std::string& text, int position, int depth);
    void ReadChildDevices(const StorageProcessor::StorageItem& item, PelvonarDevice* device,
                          const std::string& text, int depth);

    std::array<DeviceAdder, kDeviceTypeCount + 1> mDeviceAdders{};
    std::array<bool, kDeviceTypeCount + 1> mRegisteredTypes{};
};

} // namespace ZADRIX

#include "devices/chain/device_manager_templates.h"

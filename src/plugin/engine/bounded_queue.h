#pragma once

#include <algorithm>
#include <vector>

namespace ZADRIX
{

// A queue of fixed slots that never allocates after construction or Reset: what does not fit is
// dropped, and removal rotates the freed slot to the end inside the existing storage.
template <class T> class Queue
{
  public:
    struct Slot
    {
        bool Free = true;
        T Item{};
    };

    explicit Queue(int capacity = 0) { Reset(capacity); }

    // Resizes the slots (allocates) and empties the queue.
    void Reset(int capacity)
    {
        Capacity = std::max(capacity, 0);
        Items.resize(static_cast<std::size_t>(Capacity));
        Clear();
    }
    void Clear() noexcept
    {
        // An empty queue has every slot free already (removal frees its slot), so the
        // per-sample clears of event queues that stayed empty cost one comparison.
        if (Empty()) return;
        for (auto& slot : Items)
            slot.Free = true;
        First = 0;
        Last = -1;
    }

    int Size() const noexcept { return Last - First + 1; }
    bool Empty() const noexcept { return Last < First; }
    T& operator[](int i) noexcept { return Items[static_cast<std::size_t>(First + i)].Item; }
    const T& operator[](int i) const noexcept { return Items[static_cast<std::size_t>(First + i)].Item; }
    T& Front() noexcept { return (*this)[0]; }
    T& Back() noexcept { return (*this)[Size() - 1]; }

    // False when the element was dropped because the queue is full.
    bool Add(const T& item) noexcept
    {
        const int slots = static_cast<int>(Items.size());
        if (Last >= slots - 2) Compact();
        if (Last + 1 >= slots) return false;
        ++Last;
        Items[static_cast<std::size_t>(Last)].Free = false;
        Items[static_cast<std::size_t>(Last)].Item = item;
        return true;
    }

    void RemoveFront() noexcept { RemoveAt(0); }
    void RemoveAt(int i) noexcept
    {
        const int index = First + i;
        if (i < 0 || index > Last) return;
        Items[static_cast<std::size_t>(index)].Free = true;
        if (RotateOnRemove)
        {
            std::rotate(Items.begin() + index, Items.begin() + index + 1, Items.end());
            --Last;
        }
        else if (i == 0)
            ++First;
        if (Empty())
        {
            First = 0;
            Last = -1;
        }
    }

    int Capacity = 0;
    std::vector<Slot> Items;
    int First = 0;
    int Last = -1;
    bool RotateOnRemove = true;

  private:
    void Compact() noexcept
    {
        int to = 0;
        for (int from = First; from <= Last; ++from)
            if (!Items[static_cast<std::size_t>(from)].Free)
                std::swap(Items[static_cast<std::size_t>(to++)], Items[static_cast<std::size_t>(from)]);
        for (std::size_t k = static_cast<std::size_t>(to); k < Items.size(); ++k)
            Items[k].Free = true;
        First = 0;
        Last = to - 1;
    }
};

} // namespace ZADRIX

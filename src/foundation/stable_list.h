// A list whose elements stay where they are: appending never moves the elements
// already held, so a pointer to one stays valid until the list is emptied. The
// elements live in blocks; reserve() makes the next block large enough for as
// many more as asked, so a list of known length takes one allocation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace ZADRIX
{

template <class T> class StableList
{
  public:
    static constexpr std::size_t kBlockSize = 64;

    template <class List, class Value> class Iterator
    {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        Iterator(List* list, std::size_t block, std::size_t index) : mList(list), mBlock(block), mIndex(index)
        {
            SkipEmptyBlocks();
        }
        reference operator*() const { return mList->mBlocks[mBlock][mIndex]; }
        pointer operator->() const { return &**this; }
        Iterator& operator++()
        {
            ++mIndex;
            SkipEmptyBlocks();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& o) const { return mBlock == o.mBlock && mIndex == o.mIndex; }

      private:
        // A block that is left behind partly filled, or reserved and not yet filled, is skipped.
        void SkipEmptyBlocks()
        {
            while (mBlock < mList->mBlocks.size() && mIndex == mList->mBlocks[mBlock].size())
            {
                ++mBlock;
                mIndex = 0;
            }
        }

        List* mList = nullptr;
        std::size_t mBlock = 0, mIndex = 0;
    };
    using iterator = Iterator<StableList, T>;
    using const_iterator = Iterator<const StableList, const T>;

    StableList() = default;
    StableList(const StableList& other) { *this = other; }
    StableList& operator=(const StableList& other)
    {
        if (this == &other) return *this;
        clear();
        reserve(other.size());
        for (const T& element : other)
            emplace_back(element);
        return *this;
    }
    StableList(StableList&&) noexcept = default;
    StableList& operator=(StableList&&) noexcept = default;

    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }

    T& operator[](std::size_t i) { return const_cast<T&>(std::as_const(*this)[i]); }
    const T& operator[](std::size_t i) const
    {
        for (const std::vector<T>& block : mBlocks)
        {
            if (i < block.size()) return block[i];
            i -= block.size();
        }
        return mBlocks.back()[i]; // out of range, as a vector's would be
    }
    // The element appended last.
    T& back() { return const_cast<T&>(std::as_const(*this).back()); }
    const T& back() const
    {
        auto block = mBlocks.rbegin();
        while (block->empty()) // a reserved block that nothing was appended to yet
            ++block;
        return block->back();
    }

    // Room for n more elements in one block; nothing that is held moves.
    void reserve(std::size_t n)
    {
        if (!mBlocks.empty() && mBlocks.back().capacity() - mBlocks.back().size() >= n) return;
        std::vector<T>& block = mBlocks.emplace_back();
        block.reserve(std::max(n, kBlockSize));
    }

    template <class... Args> T& emplace_back(Args&&... args)
    {
        if (mBlocks.empty() || mBlocks.back().size() == mBlocks.back().capacity()) reserve(1);
        ++mSize;
        return mBlocks.back().emplace_back(std::forward<Args>(args)...);
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    void clear()
    {
        mBlocks.clear();
        mSize = 0;
    }

    iterator begin() { return iterator(this, 0, 0); }
    iterator end() { return iterator(this, mBlocks.size(), 0); }
    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, mBlocks.size(), 0); }

  private:
    // A block is filled to its capacity and never beyond, so it never reallocates; moving the
    // blocks' vector moves their buffers, not the elements.
    std::vector<std::vector<T>> mBlocks;
    std::size_t mSize = 0;
};

} // namespace ZADRIX

// YFixedPool<Size>: memory blocks of one size for objects made by the
// hundred thousand (tree nodes, library records).
//
// Blocks are cut from large chunks one after the other, so objects made in a
// row lie side by side, and a freed block is reused by the next allocation.
// Chunks are never given back to the system. Each thread keeps its own list
// of free blocks and its own current chunk (no lock on the common path); a
// thread that ends hands both to the pool for the other threads.
//
// Under AddressSanitizer or LeakSanitizer every block is a plain operator
// new, so that use after free and leaks stay visible.
//
// A class uses it through its own operators:
//
//	static void* operator new(size_t size) { return YFixedPool<sizeof(T)>::Allocate(size); }
//	static void operator delete(void* p, size_t size) { YFixedPool<sizeof(T)>::Free(p, size); }
//
// A request of another size (a derived class) goes to operator new.
#ifndef JBX_UTILS_POOL_H
#define JBX_UTILS_POOL_H

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define JBX_POOL_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define JBX_POOL_PLAIN 1
#endif
#endif

template <std::size_t Size> class YFixedPool {
public:
	static void* Allocate(std::size_t size)
	{
#ifndef JBX_POOL_PLAIN
		if (size == Size) {
			Local& local = fLocal;
			if (local.free) {
				Block* b = local.free;
				local.free = b->next;
				return b;
			}
			if (local.next != local.end) {
				char* p = local.next;
				local.next += kStride;
				return p;
			}
			return Refill();
		}
#endif
		return ::operator new(size);
	}

	static void Free(void* p, std::size_t size)
	{
		(void)size;
		if (!p)
			return;
#ifndef JBX_POOL_PLAIN
		if (size == Size) {
			Block* b = static_cast<Block*>(p);
			b->next = fLocal.free;
			fLocal.free = b;
			return;
		}
#endif
		::operator delete(p);
	}

private:
	struct Block {
		Block* next;
	};
	static constexpr std::size_t kAlign = alignof(std::max_align_t);
	static constexpr std::size_t kStride =
	    (Size < sizeof(Block) ? sizeof(Block) : Size + 7) / 8 * 8;
	static constexpr std::size_t kChunkBlocks = Size >= 4096 ? 16 : 65536 / kStride + 1;

	// Plain data, so that it stays usable after the thread's destructors ran.
	struct Local {
		Block* free;
		char* next;
		char* end;
	};
	struct Shared {
		std::mutex lock;
		Block* free = nullptr;
		std::vector<char*> chunks; // every chunk, kept reachable
	};
	// Hands the thread's free blocks and the rest of its chunk to the pool.
	struct Farewell {
		~Farewell()
		{
			Local& local = fLocal;
			Shared& shared = TheShared();
			std::lock_guard<std::mutex> hold(shared.lock);
			for (; local.next != local.end; local.next += kStride) {
				Block* b = reinterpret_cast<Block*>(local.next);
				b->next = shared.free;
				shared.free = b;
			}
			while (local.free) {
				Block* b = local.free;
				local.free = b->next;
				b->next = shared.free;
				shared.free = b;
			}
			local.next = local.end = nullptr;
		}
	};

	static Shared& TheShared()
	{
		// Never destroyed: blocks may still be freed while the process ends.
		static Shared* shared = new Shared;
		return *shared;
	}

	static void* Refill()
	{
		static thread_local Farewell farewell;
		(void)farewell;
		Shared& shared = TheShared();
		Local& local = fLocal;
		std::lock_guard<std::mutex> hold(shared.lock);
		if (shared.free) {
			// Take up to one chunk's worth of the blocks other threads left.
			Block* first = shared.free;
			Block* last = first;
			for (std::size_t n = 1; n < kChunkBlocks && last->next; n++)
				last = last->next;
			shared.free = last->next;
			last->next = nullptr;
			local.free = first->next;
			return first;
		}
		char* chunk =
		    static_cast<char*>(::operator new(kChunkBlocks* kStride, std::align_val_t(kAlign)));
		shared.chunks.push_back(chunk);
		local.next = chunk + kStride;
		local.end = chunk + kChunkBlocks * kStride;
		return chunk;
	}

	static thread_local Local fLocal;
};

template <std::size_t Size>
thread_local
    typename YFixedPool<Size>::Local YFixedPool<Size>::fLocal = {nullptr, nullptr, nullptr};

#endif

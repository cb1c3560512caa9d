// YRBTree<T>: a red-black tree of pointers to items that live elsewhere.
//
// Order: by T's operator< and operator== (taking T references); items with
// equal keys (only when unique is false) are ordered by address, lower first.
// The tree owns its nodes and its sentinel, never the items.
//
// Iteration: for (Node<T>* n = tree.Min(tree.root); n; n = tree.NextItem(n)).
// Node pointers stay valid only until the next removal: Remove may move an
// item into another node.
//
// Search by name: SearchItem(const YString&) compiles for every T that has a
// specialisation of YRBTreeKey<T>:
//
//	template <> struct YRBTreeKey<JBXArtist> {
//		static const YString& Name(const JBXArtist& a) { return a.name; }
//	};
//
// The names are compared ignoring ASCII case, and their lowered byte order
// must agree with T's operator< (it does when operator< compares the lowered
// names). SearchItem(const T*) finds an item equal by key (for YPath: the
// same path text).
//
// Three-way order: YRBTreeOrder<T>::Compare gives <0, 0 or >0 and must agree
// with T's operator< and operator==. The default asks both operators; a
// specialisation that compares once makes every step of a walk one compare.
//
// Bulk filling: FillSorted builds an empty tree from items already in the
// tree's order in linear time, without a compare.
//
// Nodes come from one pool of fixed-size blocks (jbx_utils_pool.h): nodes
// made in a row lie side by side, and a node costs no allocator header.
//
// No locking: a tree is used from one thread at a time.
#ifndef JBX_UTILS_RBTREE_H
#define JBX_UTILS_RBTREE_H

#include "jbx_utils_beos_string.h"
#include "jbx_utils_pool.h"

#include <cstddef>
#include <functional>
#include <vector>

template <class T> struct YRBTreeKey;

template <class T> struct YRBTreeOrder {
	static int Compare(const T& a, const T& b)
	{
		if (a == b)
			return 0;
		return a < b ? -1 : 1;
	}
};

template <class T> class Node {
public:
	static void* operator new(std::size_t size) { return YFixedPool<sizeof(Node)>::Allocate(size); }
	static void operator delete(void* p, std::size_t size)
	{
		YFixedPool<sizeof(Node)>::Free(p, size);
	}

	T* item;
	Node<T>* left;
	Node<T>* right;
	Node<T>* parent;
	bool red;
};

template <class T> class YRBTree {
public:
	explicit YRBTree(bool unique);
	~YRBTree();
	YRBTree(const YRBTree&) = delete;
	YRBTree& operator=(const YRBTree&) = delete;

	// Returns the new node, or null when p is null, already in the tree, or
	// (with unique) equal by key to a present item.
	Node<T>* AddItem(T* p);
	// Removes that very object; false when it is not in the tree.
	bool RemoveItem(T* p);
	// Removes the node's item. z must be a node of this tree; the node that
	// is released may be another one (its item then moves into z).
	void Remove(Node<T>* z);
	// Removes every item at once (the items stay alive).
	void RemoveAll();

	Node<T>* Min(Node<T>* n) const;
	Node<T>* NextItem(Node<T>* n) const;

	// A node whose item's name equals key ignoring ASCII case (see above).
	Node<T>* SearchItem(const YString& key) const;
	// A node whose item is equal by key to *key.
	Node<T>* SearchItem(const T* key) const;
	// The node holding exactly p.
	Node<T>* SearchItemPointer(const T* p) const;

	// Insertion repair.
	void PF(Node<T>* x);
	// Removal repair. xParent is x's parent, needed when x is the sentinel
	// (the sentinel's own links are never written); null means x->parent.
	void Javit(Node<T>* x, Node<T>* xParent = nullptr);
	// Walks the subtree (the whole tree when n is null) without any effect.
	void Kirajzol(Node<T>* n = nullptr) const;

	// Fills the empty tree with count items that are in the tree's order (by
	// key, then address; no item twice, no equal keys when unique): each
	// subtree takes the middle item, the nodes of the deepest level are red
	// and every other black. Linear, no compare.
	void FillSorted(T* const* items, std::size_t count);

	// Grows with every change of the tree's contents: a user that keeps
	// something worked out from the tree sees whether it is still current.
	unsigned long long Changes() const { return fChanges; }

	// Keeps the items of the last changes, up to about limit of them (0:
	// none), for users that bring what they keep up to date by the items
	// that came or went rather than by reading the whole tree again.
	void KeepJournal(std::size_t limit)
	{
		fJournalLimit = limit;
		fJournal.clear();
		fJournalFrom = fChanges;
	}
	// The items added or removed by the changes after Changes() was from,
	// oldest first (an item may be there twice); false when those changes
	// are not all kept (too many, or a bulk fill or emptying among them).
	bool JournalSince(unsigned long long from, std::vector<T*>& items) const
	{
		items.clear();
		if (from > fChanges || from < fJournalFrom)
			return false;
		items.assign(fJournal.begin() + static_cast<long>(from - fJournalFrom), fJournal.end());
		return true;
	}

	// True when a goes before b in the tree: by key, then by address.
	static bool Before(const T* a, const T* b)
	{
		int c = YRBTreeOrder<T>::Compare(*a, *b);
		if (c == 0)
			return std::less<const T*>()(a, b);
		return c < 0;
	}

	Node<T>* root;
	Node<T>* nil;
	int count;
	bool unique;

private:
	unsigned long long fChanges = 0;
	std::size_t fJournalLimit = 0;
	std::vector<T*> fJournal;
	// Changes() before the change of fJournal's first item.
	unsigned long long fJournalFrom = 0;

	// Counts a change of item p (null: of the whole tree) and journals it.
	void _Changed(T* p)
	{
		fChanges++;
		if (p == nullptr || fJournalLimit == 0) {
			fJournal.clear();
			fJournalFrom = fChanges;
			return;
		}
		if (fJournal.size() >= fJournalLimit) {
			std::size_t drop = fJournal.size() / 2 + 1;
			fJournal.erase(fJournal.begin(), fJournal.begin() + static_cast<long>(drop));
			fJournalFrom += drop;
		}
		fJournal.push_back(p);
	}

	// Byte order of the ASCII-lowered texts.
	static int CompareLowered(const YString& a, const YString& b);
	Node<T>* MakeNode(T* p);
	Node<T>* FillRange(T* const* items, std::size_t begin, std::size_t end, int depth, int deepest);
	void RotateLeft(Node<T>* x);
	void RotateRight(Node<T>* x);
};

template <class T> YRBTree<T>::YRBTree(bool unique_) : count(0), unique(unique_)
{
	nil = new Node<T>;
	nil->item = nullptr;
	nil->left = nil;
	nil->right = nil;
	nil->parent = nullptr;
	nil->red = false;
	root = nil;
}

template <class T> YRBTree<T>::~YRBTree()
{
	RemoveAll();
	delete nil;
}

template <class T> void YRBTree<T>::RemoveAll()
{
	// Iterative post-order release: no recursion on the heap's shape.
	Node<T>* n = root;
	while (n != nil) {
		if (n->left != nil) {
			n = n->left;
		} else if (n->right != nil) {
			n = n->right;
		} else {
			Node<T>* parent = n->parent;
			if (parent) {
				if (parent->left == n)
					parent->left = nil;
				else
					parent->right = nil;
			}
			delete n;
			n = parent ? parent : nil;
		}
	}
	root = nil;
	count = 0;
	_Changed(nullptr);
}

template <class T> Node<T>* YRBTree<T>::MakeNode(T* p)
{
	Node<T>* n = new Node<T>;
	n->item = p;
	n->left = nil;
	n->right = nil;
	n->parent = nullptr;
	n->red = true;
	return n;
}

template <class T> Node<T>* YRBTree<T>::AddItem(T* p)
{
	if (!p)
		return nullptr;
	if (root == nil) {
		Node<T>* n = MakeNode(p);
		n->red = false;
		root = n;
		count++;
		_Changed(p);
		return n;
	}
	// Items often come in order (a library file is written sorted): when p
	// goes after the last item, the walk would end at the rightmost node, so
	// attach it there after one compare. Otherwise walk down from the root.
	Node<T>* y = root;
	while (y->right != nil)
		y = y->right;
	if (y->item == p)
		return nullptr;
	bool goLeft = false;
	int last = YRBTreeOrder<T>::Compare(*p, *y->item);
	if (!(last > 0 || (last == 0 && !unique && std::less<const T*>()(y->item, p)))) {
		y = root;
		for (;;) {
			if (y->item == p)
				return nullptr;
			int c = YRBTreeOrder<T>::Compare(*p, *y->item);
			if (c == 0) {
				if (unique)
					return nullptr;
				goLeft = std::less<const T*>()(p, y->item);
			} else {
				goLeft = c < 0;
			}
			Node<T>* next = goLeft ? y->left : y->right;
			if (next == nil)
				break;
			y = next;
		}
	}
	Node<T>* n = MakeNode(p);
	n->parent = y;
	if (goLeft)
		y->left = n;
	else
		y->right = n;
	PF(n);
	count++;
	_Changed(p);
	return n;
}

template <class T> bool YRBTree<T>::RemoveItem(T* p)
{
	Node<T>* n = SearchItemPointer(p);
	if (!n)
		return false;
	Remove(n);
	return true;
}

template <class T> void YRBTree<T>::Remove(Node<T>* z)
{
	if (!z || z == nil)
		return;
	count--;
	_Changed(z->item);
	Node<T>* y = (z->left == nil || z->right == nil) ? z : Min(z->right);
	Node<T>* x = (y->left != nil) ? y->left : y->right;
	Node<T>* xParent = y->parent;
	if (x != nil)
		x->parent = y->parent;
	if (!y->parent)
		root = x;
	else if (y == y->parent->left)
		y->parent->left = x;
	else
		y->parent->right = x;
	if (y != z)
		z->item = y->item;
	// Full balance: the repair also runs when x is the sentinel.
	if (!y->red)
		Javit(x, xParent);
	delete y;
	if (root != nil)
		root->red = false;
}

template <class T> Node<T>* YRBTree<T>::Min(Node<T>* n) const
{
	if (!n || n == nil)
		return nullptr;
	while (n->left != nil)
		n = n->left;
	return n;
}

template <class T> Node<T>* YRBTree<T>::NextItem(Node<T>* n) const
{
	if (!n || n == nil)
		return nullptr;
	if (n->right != nil)
		return Min(n->right);
	Node<T>* p = n->parent;
	while (p && n == p->right) {
		n = p;
		p = p->parent;
	}
	return p;
}

template <class T> int YRBTree<T>::CompareLowered(const YString& a, const YString& b)
{
	const unsigned char* s = reinterpret_cast<const unsigned char*>(a.String());
	const unsigned char* t = reinterpret_cast<const unsigned char*>(b.String());
	int32 la = a.Length(), lb = b.Length();
	int32 n = la < lb ? la : lb;
	for (int32 i = 0; i < n; i++) {
		unsigned char c = s[i], d = t[i];
		if (c >= 'A' && c <= 'Z')
			c = static_cast<unsigned char>(c + ('a' - 'A'));
		if (d >= 'A' && d <= 'Z')
			d = static_cast<unsigned char>(d + ('a' - 'A'));
		if (c != d)
			return c < d ? -1 : 1;
	}
	return la == lb ? 0 : (la < lb ? -1 : 1);
}

template <class T> Node<T>* YRBTree<T>::SearchItem(const YString& key) const
{
	Node<T>* n = root;
	while (n != nil) {
		int c = CompareLowered(YRBTreeKey<T>::Name(*n->item), key);
		if (c == 0)
			break;
		n = c < 0 ? n->right : n->left;
	}
	if (n == nil)
		return nullptr;
	if (unique)
		return n;
	// Equal items may sit in the left subtree: follow them down.
	Node<T>* found = n;
	n = n->left;
	while (n != nil) {
		int c = CompareLowered(YRBTreeKey<T>::Name(*n->item), key);
		if (c == 0) {
			found = n;
			n = n->left;
		} else {
			n = c < 0 ? n->right : n->left;
		}
	}
	return found;
}

template <class T> Node<T>* YRBTree<T>::SearchItem(const T* key) const
{
	if (!key)
		return nullptr;
	Node<T>* n = root;
	while (n != nil) {
		int c = YRBTreeOrder<T>::Compare(*n->item, *key);
		if (c == 0)
			break;
		n = c < 0 ? n->right : n->left;
	}
	if (n == nil)
		return nullptr;
	if (unique)
		return n;
	Node<T>* found = n;
	n = n->left;
	while (n != nil) {
		int c = YRBTreeOrder<T>::Compare(*n->item, *key);
		if (c == 0) {
			found = n;
			n = n->left;
		} else {
			n = c < 0 ? n->right : n->left;
		}
	}
	return found;
}

template <class T> Node<T>* YRBTree<T>::SearchItemPointer(const T* p) const
{
	if (!p)
		return nullptr;
	Node<T>* n = root;
	while (n != nil) {
		if (n->item == p)
			return n;
		n = Before(p, n->item) ? n->left : n->right;
	}
	return nullptr;
}

template <class T> void YRBTree<T>::RotateLeft(Node<T>* x)
{
	Node<T>* y = x->right;
	x->right = y->left;
	if (y->left != nil)
		y->left->parent = x;
	y->parent = x->parent;
	if (!x->parent)
		root = y;
	else if (x == x->parent->left)
		x->parent->left = y;
	else
		x->parent->right = y;
	y->left = x;
	x->parent = y;
}

template <class T> void YRBTree<T>::RotateRight(Node<T>* x)
{
	Node<T>* y = x->left;
	x->left = y->right;
	if (y->right != nil)
		y->right->parent = x;
	y->parent = x->parent;
	if (!x->parent)
		root = y;
	else if (x == x->parent->right)
		x->parent->right = y;
	else
		x->parent->left = y;
	y->right = x;
	x->parent = y;
}

template <class T> void YRBTree<T>::PF(Node<T>* x)
{
	while (x != root && x->parent->red) {
		Node<T>* p = x->parent;
		Node<T>* g = p->parent; // exists: a red parent is never the root
		if (p == g->left) {
			Node<T>* u = g->right;
			if (u->red) {
				p->red = false;
				u->red = false;
				g->red = true;
				x = g;
			} else {
				if (x == p->right) {
					x = p;
					RotateLeft(x);
					p = x->parent;
				}
				p->red = false;
				g->red = true;
				RotateRight(g);
			}
		} else {
			Node<T>* u = g->left;
			if (u->red) {
				p->red = false;
				u->red = false;
				g->red = true;
				x = g;
			} else {
				if (x == p->left) {
					x = p;
					RotateRight(x);
					p = x->parent;
				}
				p->red = false;
				g->red = true;
				RotateLeft(g);
			}
		}
	}
	root->red = false;
}

template <class T> void YRBTree<T>::Javit(Node<T>* x, Node<T>* xParent)
{
	if (x != nil)
		xParent = x->parent;
	while (x != root && !x->red && xParent) {
		if (x == xParent->left) {
			Node<T>* w = xParent->right;
			if (w->red) {
				w->red = false;
				xParent->red = true;
				RotateLeft(xParent);
				w = xParent->right;
			}
			if (!w->left->red && !w->right->red) {
				w->red = true;
				x = xParent;
				xParent = x->parent;
			} else {
				if (!w->right->red) {
					w->left->red = false;
					w->red = true;
					RotateRight(w);
					w = xParent->right;
				}
				w->red = xParent->red;
				xParent->red = false;
				w->right->red = false;
				RotateLeft(xParent);
				x = root;
				xParent = nullptr;
			}
		} else {
			Node<T>* w = xParent->left;
			if (w->red) {
				w->red = false;
				xParent->red = true;
				RotateRight(xParent);
				w = xParent->left;
			}
			if (!w->right->red && !w->left->red) {
				w->red = true;
				x = xParent;
				xParent = x->parent;
			} else {
				if (!w->left->red) {
					w->right->red = false;
					w->red = true;
					RotateLeft(w);
					w = xParent->left;
				}
				w->red = xParent->red;
				xParent->red = false;
				w->left->red = false;
				RotateRight(xParent);
				x = root;
				xParent = nullptr;
			}
		}
	}
	if (x != nil)
		x->red = false;
}

template <class T> void YRBTree<T>::Kirajzol(Node<T>* n) const
{
	if (!n)
		n = root;
	if (n == nil)
		return;
	// In-order walk of the subtree, ending at its rightmost node.
	Node<T>* last = n;
	while (last->right != nil)
		last = last->right;
	for (Node<T>* m = Min(n); m != last; m = NextItem(m)) {
	}
}

template <class T> void YRBTree<T>::FillSorted(T* const* items, std::size_t n)
{
	if (root != nil || n == 0)
		return;
	int deepest = 0;
	while ((static_cast<std::size_t>(2) << deepest) <= n)
		deepest++;
	root = FillRange(items, 0, n, 0, deepest);
	count = static_cast<int>(n);
	_Changed(nullptr);
}

template <class T>
Node<T>* YRBTree<T>::FillRange(T* const* items, std::size_t begin, std::size_t end, int depth,
                               int deepest)
{
	if (begin >= end)
		return nil;
	std::size_t middle = begin + (end - begin) / 2;
	// Made in order (left subtree, node, right subtree), so that a walk in
	// order goes through memory from front to back.
	Node<T>* left = FillRange(items, begin, middle, depth + 1, deepest);
	Node<T>* n = new Node<T>;
	n->item = items[middle];
	n->parent = nullptr;
	n->red = depth == deepest && depth > 0;
	n->left = left;
	if (left != nil)
		left->parent = n;
	n->right = FillRange(items, middle + 1, end, depth + 1, deepest);
	if (n->right != nil)
		n->right->parent = n;
	return n;
}

#endif

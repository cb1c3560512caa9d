/*
 * Checks a red-black tree of item pointers against a std::set that keeps the same order, key first
 * and address second. The random tests make each change in both, then CheckTree compares the
 * tree's links, colours, count and walk with the set. The items stay in the test's own vectors and
 * locals while the tree holds their addresses, so a vector of plain items must not grow once its
 * items are in a tree. The constructor's flag decides whether a second item with an equal key is
 * refused or kept beside the first.
 */
#include "jbx_utils_path.h"
#include "jbx_utils_rbtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A record ordered like the library's: by lowered name.
struct Named {
	explicit Named(const char* n) : name(n) {}
	YString name;
	// Compares lowered text, so "abc" and "ABC" are equal keys in two separate objects.
	bool operator<(const Named& o) const { return name.Lower() < o.name.Lower(); }
	bool operator==(const Named& o) const { return name.Lower() == o.name.Lower(); }
};

// A cheap key for the large randomised runs.
struct Num {
	int key;
	bool operator<(const Num& o) const { return key < o.key; }
	bool operator==(const Num& o) const { return key == o.key; }
};

} // namespace

// An explicit specialization has to be declared before the first use that would instantiate the
// template, so it stands ahead of the tests. It hands out the item's own string by reference.
template <> struct YRBTreeKey<Named> {
	static const YString& Name(const Named& n) { return n.name; }
};

namespace {

// The order the tree must keep: by key, then by address.
template <class T> struct KeyThenAddress {
	bool operator()(const T* a, const T* b) const
	{
		// std::less gives a total order even for pointers to unrelated objects, where the plain
		// operator promises none.
		if (*a == *b)
			return std::less<const T*>()(a, b);
		return *a < *b;
	}
};

// Checks every red-black and link invariant, the count, and that the walk
// Min/NextItem yields exactly expected (in order). Returns the black height.
template <class T> int CheckSubtree(const YRBTree<T>& t, Node<T>* n, Node<T>* parent, int* nodes)
{
	// The sentinel counts as one black level. A black root with two red leaves gets 1 from each
	// leaf, since red adds nothing, and returns 2.
	if (n == t.nil)
		return 1;
	EXPECT_EQ(n->parent, parent);
	EXPECT_NE(n->item, nullptr);
	// A missing child is the black sentinel and not null, so both children can be read without a
	// test.
	if (n->red) {
		EXPECT_FALSE(n->left->red) << "red node with red left child";
		EXPECT_FALSE(n->right->red) << "red node with red right child";
	}
	(*nodes)++;
	int lh = CheckSubtree(t, n->left, n, nodes);
	int rh = CheckSubtree(t, n->right, n, nodes);
	EXPECT_EQ(lh, rh) << "black heights differ";
	return lh + (n->red ? 0 : 1);
}

template <class T>
void CheckTree(const YRBTree<T>& t, const std::set<T*, KeyThenAddress<T>>& expected)
{
	// A failed ASSERT leaves only this function, so callers that want to stop look at HasFailure
	// afterwards.
	ASSERT_NE(t.nil, nullptr);
	EXPECT_FALSE(t.nil->red);
	EXPECT_EQ(t.nil->left, t.nil);
	EXPECT_EQ(t.nil->right, t.nil);
	// The one sentinel stands in for each missing child, so a link or item left in it by an
	// operation would show up all over the tree.
	EXPECT_EQ(t.nil->parent, nullptr);
	EXPECT_EQ(t.nil->item, nullptr);
	EXPECT_FALSE(t.root->red);
	int nodes = 0;
	// The root's parent must be null. The cast is needed because T can't be deduced from a bare
	// nullptr.
	CheckSubtree(t, t.root, static_cast<Node<T>*>(nullptr), &nodes);
	EXPECT_EQ(nodes, t.count);
	EXPECT_EQ(t.count, static_cast<int>(expected.size()));

	auto it = expected.begin();
	int walked = 0;
	for (Node<T>* n = t.Min(t.root); n; n = t.NextItem(n), ++it, ++walked) {
		ASSERT_NE(it, expected.end()) << "walk longer than the contents";
		ASSERT_EQ(n->item, *it) << "walk out of order at step " << walked;
	}
	EXPECT_EQ(it, expected.end()) << "walk shorter than the contents";
}

} // namespace

TEST(YRBTree, EmptyTreeAndSentinel)
{
	YRBTree<Named> t(false);
	EXPECT_EQ(t.root, t.nil);
	EXPECT_EQ(t.count, 0);
	// Min and NextItem report the end with null, not with the sentinel, which is what lets a walk
	// loop stop on a null test.
	EXPECT_EQ(t.Min(t.root), nullptr);
	EXPECT_EQ(t.Min(nullptr), nullptr);
	EXPECT_EQ(t.NextItem(nullptr), nullptr);
	EXPECT_EQ(t.NextItem(t.nil), nullptr);
	EXPECT_EQ(t.SearchItem(YString("x")), nullptr);
	EXPECT_FALSE(t.RemoveItem(nullptr));
	EXPECT_EQ(t.AddItem(nullptr), nullptr);
	t.Remove(t.nil);
	t.Remove(nullptr);
	t.Kirajzol();
	EXPECT_EQ(t.count, 0);
}

TEST(YRBTree, SameObjectTwiceIsRefused)
{
	for (bool unique : {false, true}) {
		YRBTree<Named> t(unique);
		Named a("a"), b("b"), c("c");
		ASSERT_NE(t.AddItem(&b), nullptr);
		ASSERT_NE(t.AddItem(&a), nullptr);
		ASSERT_NE(t.AddItem(&c), nullptr);
		// The address is part of the order, so even the tree that keeps equal keys has no room for
		// the same object twice.
		for (Named* p : {&a, &b, &c})
			EXPECT_EQ(t.AddItem(p), nullptr) << p->name;
		EXPECT_EQ(t.count, 3);
		CheckTree(t, {&a, &b, &c});
	}
}

TEST(YRBTree, EqualKeysKeptByAddressUnlessUnique)
{
	// Two objects in one array so their address order is known.
	std::vector<Named> v{Named("abc"), Named("ABC"), Named("b")};
	YRBTree<Named> multi(false);
	// Added in the order 1, 2, 0, so the walk 0, 1, 2 can't just echo the insertion order.
	ASSERT_NE(multi.AddItem(&v[1]), nullptr);
	ASSERT_NE(multi.AddItem(&v[2]), nullptr);
	ASSERT_NE(multi.AddItem(&v[0]), nullptr);
	Node<Named>* n = multi.Min(multi.root);
	ASSERT_NE(n, nullptr);
	EXPECT_EQ(n->item, &v[0]);
	n = multi.NextItem(n);
	EXPECT_EQ(n->item, &v[1]);
	n = multi.NextItem(n);
	EXPECT_EQ(n->item, &v[2]);
	EXPECT_EQ(multi.NextItem(n), nullptr);

	YRBTree<Named> single(true);
	ASSERT_NE(single.AddItem(&v[0]), nullptr);
	EXPECT_EQ(single.AddItem(&v[1]), nullptr);
	EXPECT_EQ(single.count, 1);
	EXPECT_EQ(single.SearchItem(YString("aBc"))->item, &v[0]);
}

TEST(YRBTree, RemovingOnlyItemEmptiesTree)
{
	YRBTree<Named> t(true);
	Named a("a");
	t.AddItem(&a);
	EXPECT_TRUE(t.RemoveItem(&a));
	EXPECT_EQ(t.count, 0);
	EXPECT_EQ(t.root, t.nil);
	EXPECT_EQ(t.Min(t.root), nullptr);
	EXPECT_FALSE(t.RemoveItem(&a));
	// The item itself is untouched and can come back.
	EXPECT_EQ(a.name, "a");
	EXPECT_NE(t.AddItem(&a), nullptr);
}

TEST(YRBTree, RemoveOfEqualButAbsentObjectChangesNothing)
{
	for (bool unique : {false, true}) {
		YRBTree<Named> t(unique);
		Named a("Queen"), b("abba"), twin("QUEEN");
		t.AddItem(&a);
		t.AddItem(&b);
		EXPECT_FALSE(t.RemoveItem(&twin));
		EXPECT_EQ(t.SearchItemPointer(&twin), nullptr);
		CheckTree(t, {&b, &a});
	}
}

TEST(YRBTree, RemoveNodeWithTwoChildrenKeepsWalk)
{
	std::vector<std::unique_ptr<Named>> items;
	YRBTree<Named> t(false);
	std::set<Named*, KeyThenAddress<Named>> expected;
	for (const char* s : {"m", "f", "t", "c", "h", "p", "w", "a", "d", "g", "k"}) {
		items.push_back(std::make_unique<Named>(s));
		t.AddItem(items.back().get());
		expected.insert(items.back().get());
	}
	// The root and inner nodes have two children.
	while (t.count > 0) {
		Node<Named>* r = t.root;
		ASSERT_NE(r, t.nil);
		Named* gone = r->item;
		// Read before Remove, which changes the links. With two children r stays in the tree and
		// takes over the successor's item; otherwise r itself is taken out and must not be touched
		// afterwards.
		bool twoChildren = r->left != t.nil && r->right != t.nil;
		t.Remove(r);
		expected.erase(gone);
		if (twoChildren) { // the node stays and now holds the successor
			EXPECT_NE(r->item, gone);
		}
		CheckTree(t, expected);
	}
}

TEST(YRBTree, SearchByNameIgnoresCase)
{
	for (bool unique : {false, true}) {
		YRBTree<Named> t(unique);
		std::vector<std::unique_ptr<Named>> items;
		for (const char* s : {"ABBA", "Beatles", "Cure", "abc", "Zappa", "muse"}) {
			items.push_back(std::make_unique<Named>(s));
			t.AddItem(items.back().get());
		}
		// The key ab is the start of two names and abbaa goes beyond one, so both show that a
		// partial match isn't enough.
		struct Case {
			const char* key;
			const char* found;
		} cases[] = {{"abba", "ABBA"},   {"BEATLES", "Beatles"}, {"Muse", "muse"},
		             {"zappa", "Zappa"}, {"ab", nullptr},        {"", nullptr},
		             {"abbaa", nullptr}};
		for (const Case& c : cases) {
			Node<Named>* n = t.SearchItem(YString(c.key));
			if (!c.found) {
				EXPECT_EQ(n, nullptr) << c.key;
			} else {
				ASSERT_NE(n, nullptr) << c.key;
				EXPECT_EQ(n->item->name, c.found);
			}
		}
	}
}

TEST(YRBTree, SearchFindsEqualsAmongMany)
{
	// Many equal names in a multi tree: every search lands on one of them.
	std::vector<std::unique_ptr<Named>> items;
	YRBTree<Named> t(false);
	for (int i = 0; i < 300; i++) {
		items.push_back(
		    std::make_unique<Named>(i % 3 == 0 ? "Same" : (i % 3 == 1 ? "aaa" : "zzz")));
		t.AddItem(items.back().get());
	}
	Node<Named>* n = t.SearchItem(YString("SAME"));
	ASSERT_NE(n, nullptr);
	EXPECT_EQ(n->item->name, "Same");
	// The search has to pick one object among 100 with an equal name, so the key alone can't lead
	// to it; the address decides.
	for (auto& p : items)
		EXPECT_EQ(t.SearchItemPointer(p.get())->item, p.get());
}

TEST(YRBTree, PathInstanceSearchesAndRemovesByText)
{
	YRBTree<YPath> t(false);
	YPath a(YString("/music/a.mp3")), b(YString("/music/b.mp3")), a2(YString("/music/a.mp3"));
	YPath upper(YString("/music/A.mp3"));
	t.AddItem(&a);
	t.AddItem(&b);
	t.AddItem(&a2); // same text, other object: kept when not unique
	EXPECT_EQ(t.count, 3);
	YPath probe(YString("/music/a.mp3"));
	Node<YPath>* n = t.SearchItem(&probe);
	ASSERT_NE(n, nullptr);
	EXPECT_TRUE(n->item == &a || n->item == &a2);
	EXPECT_EQ(t.SearchItem(&upper), nullptr) << "paths are case-sensitive";
	// Removing by an equal but absent object removes nothing.
	EXPECT_FALSE(t.RemoveItem(&probe));
	YPath* found = n->item;
	EXPECT_TRUE(t.RemoveItem(found));
	EXPECT_EQ(t.count, 2);
	Node<YPath>* left = t.SearchItem(&probe);
	ASSERT_NE(left, nullptr);
	EXPECT_NE(left->item, found);
	CheckTree(t, {&a == found ? &a2 : &a, &b});
}

TEST(YRBTree, ExhaustiveSmallRandomOps)
{
	// Small trees with every invariant checked after each operation.
	std::mt19937 rng(12345);
	for (int round = 0; round < 40; round++) {
		bool unique = round % 2;
		// The 64 items share at most 24 keys, so equal keys are common. Odd rounds use a unique
		// tree.
		std::vector<Num> pool(64);
		for (Num& n : pool)
			n.key = static_cast<int>(rng() % 24);
		YRBTree<Num> t(unique);
		std::set<Num*, KeyThenAddress<Num>> expected;
		for (int op = 0; op < 300; op++) {
			Num* p = &pool[rng() % pool.size()];
			if (rng() % 2) {
				bool present = expected.count(p) > 0;
				bool keyTaken = false;
				for (Num* q : expected)
					keyTaken |= (*q == *p);
				Node<Num>* n = t.AddItem(p);
				bool shouldAdd = !present && !(unique && keyTaken);
				ASSERT_EQ(n != nullptr, shouldAdd);
				if (n) {
					EXPECT_EQ(n->item, p);
					expected.insert(p);
				}
			} else {
				ASSERT_EQ(t.RemoveItem(p), expected.erase(p) > 0);
			}
			CheckTree(t, expected);
			// Stops at the first broken step, before the damage spreads into thousands of
			// follow-up failures.
			if (HasFatalFailure() || HasFailure())
				return;
		}
	}
}

TEST(YRBTree, HundredThousandRandomAddRemove)
{
	const int kItems = 100000;
	std::mt19937 rng(2024);
	std::vector<Num> pool(kItems);
	for (Num& n : pool)
		n.key = static_cast<int>(rng() % 30000); // many equal keys
	std::vector<Num*> order;
	for (Num& n : pool)
		order.push_back(&n);
	std::shuffle(order.begin(), order.end(), rng);

	YRBTree<Num> t(false);
	std::set<Num*, KeyThenAddress<Num>> expected;
	for (int i = 0; i < kItems; i++) {
		ASSERT_NE(t.AddItem(order[i]), nullptr);
		expected.insert(order[i]);
		// A full check visits each node, so it runs once per 10000 steps and not after each one.
		if (i % 10000 == 9999) {
			CheckTree(t, expected);
			ASSERT_FALSE(HasFailure());
		}
	}
	// Mixed phase: random removals and re-adds.
	for (int i = 0; i < 2 * kItems; i++) {
		Num* p = &pool[rng() % kItems];
		bool present = expected.count(p) > 0;
		// Removal is tried two times in three, so the tree shrinks from full towards about a third
		// of the items.
		if (rng() % 3) {
			ASSERT_EQ(t.RemoveItem(p), present);
			expected.erase(p);
		} else {
			ASSERT_EQ(t.AddItem(p) != nullptr, !present);
			expected.insert(p);
		}
		if (i % 20000 == 19999) {
			CheckTree(t, expected);
			ASSERT_FALSE(HasFailure());
		}
	}
	CheckTree(t, expected);
	// Empty it through Remove(root), as owners do.
	while (t.root != t.nil)
		t.Remove(t.root);
	expected.clear();
	CheckTree(t, expected);
}

TEST(YRBTree, UniqueRandomAgainstSet)
{
	std::mt19937 rng(7);
	std::vector<Num> pool(20000);
	for (Num& n : pool)
		n.key = static_cast<int>(rng() % 5000);
	YRBTree<Num> t(true);
	std::set<Num*, KeyThenAddress<Num>> expected;
	std::set<int> keys;
	for (int i = 0; i < 60000; i++) {
		Num* p = &pool[rng() % pool.size()];
		if (rng() % 2) {
			// About four items share each key. An add succeeds just when the key is free, which
			// also covers an item already in the tree.
			bool ok = !keys.count(p->key);
			ASSERT_EQ(t.AddItem(p) != nullptr, ok);
			if (ok) {
				keys.insert(p->key);
				expected.insert(p);
			}
		} else {
			bool present = expected.erase(p) > 0;
			ASSERT_EQ(t.RemoveItem(p), present);
			if (present)
				keys.erase(p->key);
		}
		if (i % 5000 == 4999) {
			CheckTree(t, expected);
			ASSERT_FALSE(HasFailure());
		}
	}
	// Every present key is found by key.
	for (Num* p : expected) {
		Node<Num>* n = t.SearchItem(static_cast<const Num*>(p));
		ASSERT_NE(n, nullptr);
		EXPECT_EQ(n->item, p);
	}
}

TEST(YRBTree, FillSortedGivesAValidTreeOfEverySize)
{
	// Every size up to 70 and a few large ones: a valid red-black tree
	// holding exactly the items, in order, that later adds and removes keep
	// valid.
	std::vector<int> sizes;
	for (int n = 0; n <= 70; n++)
		sizes.push_back(n);
	// 127 and 4095 fill all levels of a binary tree exactly; 128 starts a new level.
	for (int n : {127, 128, 129, 1000, 4095})
		sizes.push_back(n);
	std::mt19937 rng(99);
	for (int n : sizes) {
		// The last 8 items stay out of the fill and are added afterwards, to see that a tree built
		// at once can still be rebalanced.
		std::vector<Num> items(static_cast<size_t>(n) + 8);
		for (Num& x : items)
			x.key = static_cast<int>(rng() % 50);
		std::set<Num*, KeyThenAddress<Num>> expected;
		for (int i = 0; i < n; i++)
			expected.insert(&items[static_cast<size_t>(i)]);
		std::vector<Num*> sorted(expected.begin(), expected.end());
		YRBTree<Num> t(false);
		t.FillSorted(sorted.data(), sorted.size());
		CheckTree(t, expected);
		for (size_t i = static_cast<size_t>(n); i < items.size(); i++) {
			ASSERT_NE(t.AddItem(&items[i]), nullptr);
			expected.insert(&items[i]);
		}
		for (int i = 0; i < n; i += 2) {
			ASSERT_TRUE(t.RemoveItem(&items[static_cast<size_t>(i)]));
			expected.erase(&items[static_cast<size_t>(i)]);
		}
		CheckTree(t, expected);
		if (HasFailure())
			return;
	}
}

TEST(YRBTree, FillSortedLeavesAFilledTreeAlone)
{
	Num a{1}, b{2};
	YRBTree<Num> t(false);
	t.AddItem(&b);
	Num* items[] = {&a};
	// By key, a would go before b, yet a tree that holds anything is left as it is.
	t.FillSorted(items, 1);
	std::set<Num*, KeyThenAddress<Num>> expected{&b};
	CheckTree(t, expected);
}

TEST(YRBTree, RemoveAllEmptiesTheTreeForReuse)
{
	std::vector<Num> items(500);
	// The 500 items spread over the keys 0 to 100, so four or five share each key.
	for (size_t i = 0; i < items.size(); i++)
		items[i].key = static_cast<int>(i * 7 % 101);
	YRBTree<Num> t(false);
	for (Num& x : items)
		t.AddItem(&x);
	t.RemoveAll();
	CheckTree(t, {});
	EXPECT_EQ(t.Min(t.root), nullptr);
	std::set<Num*, KeyThenAddress<Num>> expected;
	for (size_t i = 0; i < 50; i++) {
		ASSERT_NE(t.AddItem(&items[i]), nullptr);
		expected.insert(&items[i]);
	}
	CheckTree(t, expected);
}

TEST(YRBTree, TheJournalTellsTheItemsOfTheLastChangesOnly)
{
	YRBTree<Num> t(false);
	std::vector<Num> nums(10);
	for (int i = 0; i < 10; i++)
		nums[i].key = i;
	std::vector<Num*> items;
	// Without a journal only "nothing changed" can be told.
	t.AddItem(&nums[0]);
	EXPECT_TRUE(t.JournalSince(t.Changes(), items));
	EXPECT_FALSE(t.JournalSince(t.Changes() - 1, items));

	t.KeepJournal(4);
	// Three changes follow and one refused add, so the counter ends at start + 3. From start the
	// journal gives all three, oldest first, the removal included; from start + 2 only the last,
	// nums[0]. Each successful call replaces the list's old content.
	unsigned long long start = t.Changes();
	t.AddItem(&nums[1]);
	t.AddItem(&nums[2]);
	t.RemoveItem(&nums[0]);
	t.AddItem(&nums[1]); // refused: no change
	ASSERT_TRUE(t.JournalSince(start, items));
	EXPECT_EQ(items, (std::vector<Num*>{&nums[1], &nums[2], &nums[0]}));
	ASSERT_TRUE(t.JournalSince(start + 2, items));
	EXPECT_EQ(items, (std::vector<Num*>{&nums[0]}));
	EXPECT_FALSE(t.JournalSince(t.Changes() + 1, items));

	// Past its size the oldest changes are forgotten.
	for (int i = 3; i < 8; i++)
		t.AddItem(&nums[i]);
	// Five more adds bring the counter to start + 8, and a journal of 4 reaches back no further
	// than start + 4.
	EXPECT_FALSE(t.JournalSince(start, items));
	ASSERT_TRUE(t.JournalSince(t.Changes() - 2, items));
	EXPECT_EQ(items, (std::vector<Num*>{&nums[6], &nums[7]}));

	// Emptying or filling the tree at once is a change of everything.
	unsigned long long before = t.Changes();
	// Such a change isn't told item by item, so a number taken before it gets no answer, while the
	// present number is answered with an empty list.
	t.RemoveAll();
	EXPECT_FALSE(t.JournalSince(before, items));
	Num* sorted[] = {&nums[8], &nums[9]};
	before = t.Changes();
	t.FillSorted(sorted, 2);
	EXPECT_FALSE(t.JournalSince(before, items));
	EXPECT_TRUE(t.JournalSince(t.Changes(), items));
	EXPECT_TRUE(items.empty());
}

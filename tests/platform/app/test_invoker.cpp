/*
 * Tests that BInvoker sends its message to a looper or handler, and which error each unmet need
 * gives. A RecordingLooper notes arriving codes in a shared Journal, while Counter counts messages
 * inside a handler; both work on the looper thread, so the test waits for them before it checks.
 * The same handler is then invoked without a looper, inside one, and after the target is cleared.
 */
#include "app_test_helpers.h"
#include "test_support.h"

#include <Handler.h>
#include <Invoker.h>

#include <gtest/gtest.h>

namespace {

// A handler that counts the messages with what 'INVK' that reach it.
class Counter : public BHandler {
public:
	Counter() : BHandler("counter") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'INVK') {
			int64 when = 0;
			void* source = nullptr;
			if (message->FindInt64("when", &when) == B_OK &&
			    message->FindPointer("source", &source) == B_OK && when > 0)
				stamped++;
			// Raised after stamped, so a test that sees count reach 2 also sees the final value of
			// stamped.
			count++;
		}
	}
	std::atomic<int> count{0};
	std::atomic<int> stamped{0};
};

} // namespace

TEST(BInvoker, SendsACopyOfItsMessageToItsTarget)
{
	auto journal = std::make_shared<Journal>();
	auto* looper = new RecordingLooper(journal);
	looper->Run();

	BInvoker none;
	EXPECT_EQ(none.Invoke(), B_BAD_VALUE) << "no message";
	none.SetMessage(new BMessage('INVK'));
	EXPECT_EQ(none.Command(), uint32('INVK'));
	EXPECT_FALSE(none.HasTarget());
	EXPECT_EQ(none.Invoke(), B_BAD_PORT_ID) << "no target";

	BInvoker toLooper(new BMessage('LOOP'), NULL, looper);
	EXPECT_TRUE(toLooper.HasTarget());
	EXPECT_EQ(toLooper.Invoke(), B_OK);
	BMessage other('OTHR'); // sent as a copy; the caller keeps it
	EXPECT_EQ(toLooper.Invoke(&other), B_OK);
	ASSERT_TRUE(journal->WaitFor([&] { return journal->codes.size() == 2; }));
	EXPECT_EQ(journal->codes[0], uint32('LOOP'));
	EXPECT_EQ(journal->codes[1], uint32('OTHR'));
	EXPECT_EQ(toLooper.Message()->what, uint32('LOOP')) << "the invoker keeps its own message";

	// A handler named before it joins a looper is found when invoked.
	Counter* counter = new Counter;
	// The target is set although counter has no looper yet, so HasTarget-style knowledge and a
	// valid messenger are separate things.
	BInvoker early(new BMessage('INVK'), counter);
	EXPECT_EQ(early.Target(), counter);
	EXPECT_FALSE(early.Messenger().IsValid());
	EXPECT_EQ(early.Invoke(), B_BAD_PORT_ID);
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(counter);
	looper->Unlock();
	EXPECT_TRUE(early.Messenger().IsValid());
	EXPECT_EQ(early.Invoke(), B_OK);
	EXPECT_EQ(early.Invoke(), B_OK);
	ASSERT_TRUE(cantobox_test::WaitUntil([&] { return counter->count.load() == 2; }));
	EXPECT_EQ(counter->stamped.load(), 2) << "\"when\" and \"source\" are added";

	// Clearing the target.
	EXPECT_EQ(early.SetTarget(NULL, NULL), B_OK);
	EXPECT_FALSE(early.HasTarget());
	EXPECT_EQ(early.Invoke(), B_BAD_PORT_ID);

	ASSERT_TRUE(looper->Lock());
	// Takes the handler back before the looper quits, which leaves this test to delete it.
	looper->RemoveHandler(counter);
	looper->Quit();
	delete counter;
}

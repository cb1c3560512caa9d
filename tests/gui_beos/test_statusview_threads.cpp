// Jobs on their own threads drive status rows in the documented lock order
// (main looper, then the status window) while the user presses their abort
// buttons at random moments; the stop handlers lock in the same order from
// the break thread. Nothing may deadlock, and every row must go.
#include "widget_test_support.h"

#include "jbx_gui_beos_statusview.h"

#include <Looper.h>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace widget_test;

namespace {

class Job : public YHandler {
public:
	void YMessageReceived(YString name, long value) override
	{
		(void)value;
		if (name != "StatusView_Break")
			return;
		stops++;
		stop = true;
		// Like the import worker: the main looper, then the status window.
		if (main->LockWithTimeout(5000000) != B_OK)
			return;
		if (_status_view_looper->LockWithTimeout(5000000) == B_OK) {
			_status_view->SetStatusText(row.load(), "Stopping");
			_status_view_looper->Unlock();
		}
		main->Unlock();
	}

	void Run()
	{
		main->Lock();
		_status_view_looper->Lock();
		row = _status_view->AddStatusView("Job", 0, this);
		_status_view_looper->Unlock();
		main->Unlock();
		for (int step = 0; step < 4000 && !stop; step++) {
			main->Lock();
			_status_view_looper->Lock();
			_status_view->SetStatusValue(row, (step / 10) % 101);
			if (step % 50 == 0)
				_status_view->SetStatusText(row, YString("Step ") << (int32)step);
			_status_view_looper->Unlock();
			main->Unlock();
			snooze(500);
		}
		main->Lock();
		_status_view_looper->Lock();
		_status_view->RemoveStatusView(row);
		_status_view_looper->Unlock();
		main->Unlock();
		done = true;
	}

	BLooper* main = nullptr;
	std::atomic<JBXStatusView::SView*> row{nullptr};
	std::atomic<bool> stop{false};
	std::atomic<bool> done{false};
	std::atomic<int> stops{0};
};

TEST(StatusViewThreads, AbortAtRandomMomentsWhileJobsRunNeverDeadlocks)
{
	SkinEnvironment skin;
	BLooper* main = new BLooper("main");
	main->Run();
	JBXBeOSStatusView* window =
	    new JBXBeOSStatusView(BRect(), skin.Image("top_back"), BRect(0, 0, 0, 41));
	window->Show();
	window->Lock();
	window->Hide();
	window->Unlock();

	std::mt19937 random(12345);
	int rounds = 0, stoppedByUser = 0;
	for (; rounds < 6; rounds++) {
		const int kJobs = 3;
		Job jobs[kJobs];
		std::thread threads[kJobs];
		for (int i = 0; i < kJobs; i++) {
			jobs[i].main = main;
			threads[i] = std::thread([&jobs, i] { jobs[i].Run(); });
		}
		ASSERT_TRUE(WaitFor([&] { return Server()->IsShown(window->ServerWindow()); }));
		window->Activate();
		for (int press = 0; press < 4; press++) {
			snooze(std::uniform_int_distribution<int>(0, 60000)(random));
			BPoint where;
			bool found = false;
			if (window->LockWithTimeout(2000000) == B_OK) {
				if (!window->views.empty()) {
					size_t pick =
					    std::uniform_int_distribution<size_t>(0, window->views.size() - 1)(random);
					JBXBeOSSVView* row = window->views[pick]->view;
					where = row->ConvertToScreen(BPoint(row->Bounds().right - 18, 6));
					found = true;
				}
				window->Unlock();
			}
			if (found)
				Click(where);
		}
		for (int i = 0; i < kJobs; i++) {
			// Bounded: a deadlock fails here instead of hanging.
			ASSERT_TRUE(WaitFor([&] { return jobs[i].done.load(); }, 20000)) << "job " << i;
			threads[i].join();
			stoppedByUser += jobs[i].stops.load() > 0;
		}
		window->Lock();
		EXPECT_TRUE(window->views.empty());
		window->Unlock();
		// The jobs go away with this round: no request may still reach them.
		window->FlushBreaks();
	}
	EXPECT_GT(stoppedByUser, 0);
	ASSERT_TRUE(WaitFor([&] { return !Server()->IsShown(window->ServerWindow()); }));
	MoveMouse(BPoint(1200, 1000));
	Close(window);
	main->Lock();
	main->Quit();
	CloseToolTipWindow();
}

} // namespace

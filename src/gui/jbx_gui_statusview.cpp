/*
 * Keeps the progress rows and owns them: AddStatusView allocates a row, and RemoveStatusView or
 * the destructor deletes it. The setters write straight into the row they are given and test it
 * only for null, so a caller must not use a row after removing it.
 */
#include "jbx_gui_statusview.h"

#include <algorithm>
#include <cstdio>

JBXStatusView::JBXStatusView() {}

JBXStatusView::~JBXStatusView()
{
	for (SView* sview : views)
		delete sview;
	views.clear();
}

JBXStatusView::SView* JBXStatusView::AddStatusView(YString title, uint32 kind, YHandler* handler)
{
	SView* sview = new SView;
	sview->title = title;
	sview->kind = kind;
	sview->handler = handler;
	views.push_back(sview);
	return sview;
}

void JBXStatusView::RemoveStatusView(SView* sview)
{
	// Only pointers are compared, so an unknown row is never read.
	auto found = std::find(views.begin(), views.end(), sview);
	if (found == views.end()) {
		printf("ERROR: inline void JBXStatusView::RemoveStatusView(SView *sview)\n");
		fflush(stdout);
		return;
	}
	views.erase(found);
	delete sview;
}

void JBXStatusView::SetStatusValue(SView* sview, uint value)
{
	if (sview != nullptr)
		sview->value = value;
}

void JBXStatusView::SetStatusText(SView* sview, YString text)
{
	if (sview != nullptr)
		sview->text = text;
}

bool JBXStatusView::HasStatusView(const SView* sview) const
{
	return std::find(views.begin(), views.end(), sview) != views.end();
}

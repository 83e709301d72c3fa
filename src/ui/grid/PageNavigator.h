#pragma once

#include "core/Model.h"

#include <QString>

namespace tunegrid {

// What paging touches of the window: the cells' colours and captions, the CD pictures, the title.
class PageView {
public:
    virtual ~PageView() = default;
    virtual void setCellHighlighted(int cell, bool highlighted) = 0;
    virtual void setCellCaption(int cell, const QString& caption) = 0;
    virtual void setPageTitle(const QString& title) = 0;
    virtual void PlaceSpinner() = 0;
};

// Moves the view over the track table by whole table columns and refreshes the page.
class PageNavigator {
public:
    enum Index : int { ScrollLeft = 0, ScrollRight = 1, ScrollFullLeft = 2, Refresh = -1 };

    PageNavigator(Model& model, PageView& view) : model_(model), view_(view) {}

    // 0 Scroll Left, 1 Scroll Right, 2 Scroll Full Left, anything else refreshes in place.
    void ScrollPage(int index);

    // Moves the view, when `track` is not on the page, so that its table column comes first (or
    // as far as the view goes), and refreshes the page.
    void showTrack(int track);

    // "Tunegrid: Tracks 1 To30" for the page of `pageSize` tracks starting at `firstTrack`.
    static QString pageTitle(int firstTrack, int pageSize);

private:
    // Moves the view left until every track of the page has a 16-bit index (a rebuild with more
    // rows can otherwise carry the view past the end of the table).
    void keepPageInRange();
    // Moves the view by `columns` table columns (negative: to the left), keeping SelectedCell
    // and PlayingCell on the same tracks.
    void moveView(int columns);

    Model& model_;
    PageView& view_;
};

} // namespace tunegrid

/*
 * Lays out cells from a data source along one axis inside a scroll view, creating only those in
 * the visible window and recycling the rest. _updateCellPositions turns the source's cell sizes
 * into running start positions, and _updateContentSize sizes the container from them. Because the
 * table is its own scroll delegate, each offset change runs scrollViewDidScroll, which finds the
 * visible index range by binary search, moves cells outside it to the free list and asks the
 * source for the missing ones, which can reuse freed cells through dequeueCell. _cellsUsed,
 * _indices and _cellsFreed must stay in step, and a single finger highlights the cell under it and
 * reports a touch on release unless the finger moved.
 */
#include "extensions/TableView.h"

#include <algorithm>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Touch.h"

namespace kiln::extension {

TableView::TableView() = default;

// Drops the retains taken on a data source or delegate that is a Ref.
TableView::~TableView() {
    releaseSources();
}

TableView* TableView::create(TableViewDataSource* dataSource, Size size) {
    return create(dataSource, size, nullptr);
}

// The order matters: positions need the data source, and the content size is read from those
// positions.
TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container) {
    auto* table = createAutoreleased(new (std::nothrow) TableView(),
                                     [&](TableView* t) { return t->initWithViewSize(size, container); });
    if (!table) {
        return nullptr;
    }
    table->setDataSource(dataSource);
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

// Defaults to vertical scrolling filled bottom-up, and makes the table its own scroll delegate so
// scrollViewDidScroll runs after every offset change.
bool TableView::initWithViewSize(Size size, Node* container) {
    if (!ScrollView::initWithViewSize(size, container)) {
        return false;
    }
    _indices.clear();
    _vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    ScrollView::setDelegate(this);
    return true;
}

namespace {
// A non-Ref object casts to null and is held raw only; the new object is retained before the old
// is released, so passing the one already held leaves its count unchanged instead of freeing it.
template <typename T>
void hold(T* object, Ref* self, Ref*& slot) {
    Ref* ref = dynamic_cast<Ref*>(object);
    if (ref == self) {
        ref = nullptr;  // the table itself: no retain, or it would never go
    }
    KILN_SAFE_RETAIN(ref);
    KILN_SAFE_RELEASE(slot);
    slot = ref;
}
}

// Only stores the source; the layout is not rebuilt until reloadData or the creating function
// recomputes it.
void TableView::setDataSource(TableViewDataSource* source) {
    hold(source, this, _retainedDataSource);
    _dataSource = source;
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    hold(delegate, this, _retainedTableDelegate);
    _tableViewDelegate = delegate;
}

// Only the retains are dropped here; the raw pointers are left for cleanup or the destructor to
// deal with.
void TableView::releaseSources() {
    KILN_SAFE_RELEASE_NULL(_retainedDataSource);
    KILN_SAFE_RELEASE_NULL(_retainedTableDelegate);
}

void TableView::cleanup() {
    // A layer that feeds its own table would otherwise keep both alive.
    if (_retainedDataSource) {
        // Only a retained source is forgotten; one that is the table itself or not a Ref stays
        // set.
        _dataSource = nullptr;
    }
    if (_retainedTableDelegate) {
        _tableViewDelegate = nullptr;
    }
    releaseSources();
    ScrollView::cleanup();
}

// Each asks the source again: a handler of the source (or of the delegate)
// may remove the table, whose cleanup drops the source while a method that
// asked it is still running.
ssize_t TableView::sourceCellCount() { return _dataSource ? _dataSource->numberOfCellsInTableView(this) : 0; }

Size TableView::sourceCellSize(ssize_t idx) {
    return _dataSource ? _dataSource->tableCellSizeForIndex(this, idx) : Size::ZERO;
}

TableViewCell* TableView::sourceCell(ssize_t idx) {
    return _dataSource ? _dataSource->tableCellAtIndex(this, idx) : nullptr;
}

// A change re-lays the table only when cells are already shown.
void TableView::setVerticalFillOrder(VerticalFillOrder fillOrder) {
    if (_vordering != fillOrder) {
        _vordering = fillOrder;
        if (!_cellsUsed.empty()) {
            reloadData();
        }
    }
}

// Resetting _oldDirection makes _updateContentSize move the offset back to the start position.
void TableView::reloadData() {
    _oldDirection = Direction::NONE;
    _touchedCell = nullptr;
    // A copy is walked, so the loop is unaffected by any change to _cellsUsed during it.
    for (TableViewCell* cell : Vector<TableViewCell*>(_cellsUsed)) {
        if (_tableViewDelegate) {
            _tableViewDelegate->tableCellWillRecycle(this, cell);
        }
        _cellsFreed.pushBack(cell);
        cell->reset();
        if (cell->getParent() == getContainer()) {
            getContainer()->removeChild(cell, true);
        }
    }
    _indices.clear();
    _cellsUsed.clear();
    _updateCellPositions();
    _updateContentSize();
    // Fills the visible window with fresh cells from the source.
    if (sourceCellCount() > 0) {
        scrollViewDidScroll(this);
    }
}

// The index set rejects absent indices quickly; only then are the used cells scanned.
TableViewCell* TableView::cellAtIndex(ssize_t idx) {
    if (_indices.find(idx) != _indices.end()) {
        for (TableViewCell* cell : _cellsUsed) {
            if (cell->getIdx() == idx) {
                return cell;
            }
        }
    }
    return nullptr;
}

void TableView::updateCellAtIndex(ssize_t idx) {
    // Ignores indices outside the source's current count and cells that are not on screen.
    if (idx == CC_INVALID_INDEX || !_dataSource) {
        return;
    }
    ssize_t countOfItems = sourceCellCount();
    if (countOfItems == 0 || idx > countOfItems - 1) {
        return;
    }
    // The old cell goes to the free list before the source is asked, so the source can get it back
    // through dequeueCell.
    if (TableViewCell* cell = cellAtIndex(idx)) {
        _moveCellOutOfSight(cell);
    }
    TableViewCell* cell = sourceCell(idx);
    if (!cell) {
        return;
    }
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

// The source's count must already include the new item. Visible cells from idx on move up by one
// to make room; walking from the back leaves each new index free in the set, e.g. with cells 4 and
// 5, 5 becomes 6 before 4 becomes 5.
void TableView::insertCellAtIndex(ssize_t idx) {
    if (idx == CC_INVALID_INDEX || !_dataSource) {
        return;
    }
    ssize_t countOfItems = sourceCellCount();
    if (countOfItems == 0 || idx > countOfItems - 1) {
        return;
    }
    long newIdx = 0;
    TableViewCell* cell = cellAtIndex(idx);
    if (cell) {
        newIdx = _cellsUsed.getIndex(cell);
        // Renumber the cell and those after it, keeping the index set in step.
        for (long i = static_cast<long>(_cellsUsed.size()) - 1; i >= newIdx; i--) {
            cell = _cellsUsed.at(i);
            _indices.erase(cell->getIdx());
            _setIndexForCell(cell->getIdx() + 1, cell);
            _indices.insert(cell->getIdx());
        }
    }
    cell = sourceCell(idx);
    if (cell) {
        _setIndexForCell(idx, cell);
        _addCellIfNecessary(cell);
    }
    _updateCellPositions();
    _updateContentSize();
}

// Acts only when the cell at idx is on screen.
void TableView::removeCellAtIndex(ssize_t idx) {
    if (idx == CC_INVALID_INDEX || !_dataSource) {
        return;
    }
    ssize_t uCountOfItems = sourceCellCount();
    if (uCountOfItems == 0 || idx > uCountOfItems - 1) {
        return;
    }
    TableViewCell* cell = cellAtIndex(idx);
    if (!cell) {
        return;
    }
    ssize_t newIdx = _cellsUsed.getIndex(cell);
    _moveCellOutOfSight(cell);
    _updateCellPositions();
    // After the removal, position newIdx in _cellsUsed holds the cell that followed, so it and
    // every cell after it are numbered one lower.
    for (ssize_t i = static_cast<ssize_t>(_cellsUsed.size()) - 1; i >= newIdx; i--) {
        cell = _cellsUsed.at(i);
        _indices.erase(cell->getIdx());
        _setIndexForCell(cell->getIdx() - 1, cell);
        _indices.insert(cell->getIdx());
    }
}

// Takes the oldest freed cell; the retain keeps it alive through the erase, and the autorelease
// hands ownership to the caller. Returns null when none is free.
TableViewCell* TableView::dequeueCell() {
    if (_cellsFreed.empty()) {
        return nullptr;
    }
    TableViewCell* cell = _cellsFreed.at(0);
    cell->retain();
    _cellsFreed.erase(0);
    cell->autorelease();
    return cell;
}

// Marks the list dirty so the next scroll re-sorts it by index.
void TableView::_addCellIfNecessary(TableViewCell* cell) {
    if (cell->getParent() != getContainer()) {
        getContainer()->addChild(cell);
    }
    _cellsUsed.pushBack(cell);
    _indices.insert(cell->getIdx());
    _isUsedCellsDirty = true;
}

ssize_t TableView::_positionedCellCount() {
    ssize_t count = sourceCellCount();
    // A source whose count grew since the last reload has cells without
    // positions yet: only those laid out are looked at until the next reload.
    const ssize_t laidOut = static_cast<ssize_t>(_vCellsPositions.size()) - 1;
    // Count 12 with 11 positions (10 cells laid out) gives 10; an empty position array gives
    // max(0, -1), that is 0.
    return std::max<ssize_t>(0, std::min(count, laidOut));
}

// The length along the scroll axis is the end of the last laid-out cell; the other side matches
// the view.
void TableView::_updateContentSize() {
    Size size = Size::ZERO;
    ssize_t cellsCount = _positionedCellCount();
    if (cellsCount > 0) {
        float maxPosition = _vCellsPositions[cellsCount];
        if (getDirection() == Direction::HORIZONTAL) {
            size = Size(maxPosition, _viewSize.height);
        } else {
            size = Size(_viewSize.width, maxPosition);
        }
    }
    setContentSize(size);
    // Only on the first layout or after a direction change or reload is the offset reset: to 0,0
    // horizontally, or to the minimum container offset vertically.
    if (_oldDirection != _direction) {
        if (_direction == Direction::HORIZONTAL) {
            setContentOffset(Vec2(0, 0));
        } else {
            setContentOffset(Vec2(0, minContainerOffset().y));
        }
        _oldDirection = _direction;
    }
}

// Top-down flips y inside the container: height 300, cell start 100 and cell height 50 give y =
// 150.
Vec2 TableView::_offsetFromIndex(ssize_t index) {
    Vec2 offset = __offsetFromIndex(index);
    const Size cellSize = sourceCellSize(index);
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        offset.y = getContainer()->getContentSize().height - offset.y - cellSize.height;
    }
    return offset;
}

Vec2 TableView::__offsetFromIndex(ssize_t index) {
    // Index count is in range and yields the end of the last cell; anything outside gives zero.
    if (index < 0 || static_cast<size_t>(index) >= _vCellsPositions.size()) {
        return Vec2::ZERO;
    }
    if (getDirection() == Direction::HORIZONTAL) {
        return Vec2(_vCellsPositions[index], 0.0f);
    }
    return Vec2(0.0f, _vCellsPositions[index]);
}

// Top-down offsets are flipped first. An offset below the first cell maps to 0, and one past the
// last laid-out cell gives CC_INVALID_INDEX.
ssize_t TableView::_indexFromOffset(Vec2 offset) {
    ssize_t index = 0;
    const ssize_t maxIdx = _positionedCellCount() - 1;
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        offset.y = getContainer()->getContentSize().height - offset.y;
    }
    index = __indexFromOffset(offset);
    if (index != -1) {
        index = std::max<ssize_t>(0, index);
        if (index > maxIdx) {
            index = CC_INVALID_INDEX;
        }
    }
    return index;
}

// Binary search over cell spans: with positions 0,40,100,130, a search of 50 hits cell 1, -5 ends
// with low 0 and returns 0, and 200 ends with low 3 and returns -1. A table with no laid-out cells
// returns 0.
long TableView::__indexFromOffset(Vec2 offset) {
    long low = 0;
    long high = static_cast<long>(_positionedCellCount()) - 1;
    float search = getDirection() == Direction::HORIZONTAL ? offset.x : offset.y;
    while (high >= low) {
        long index = low + (high - low) / 2;
        float cellStart = _vCellsPositions[index];
        float cellEnd = _vCellsPositions[index + 1];
        if (search >= cellStart && search <= cellEnd) {
            return index;
        } else if (search < cellStart) {
            high = index - 1;
        } else {
            low = index + 1;
        }
    }
    if (low <= 0) {
        return 0;
    }
    return -1;
}

// The delegate hears of it while the cell is still in place; the cell joins the free list before
// leaving _cellsUsed, so one of the two lists holds it throughout.
void TableView::_moveCellOutOfSight(TableViewCell* cell) {
    if (_tableViewDelegate) {
        _tableViewDelegate->tableCellWillRecycle(this, cell);
    }
    if (cell == _touchedCell) {
        _touchedCell = nullptr;  // it may be handed out and freed; do not keep it
    }
    _cellsFreed.pushBack(cell);
    _cellsUsed.eraseObject(cell);
    _isUsedCellsDirty = true;
    _indices.erase(cell->getIdx());
    cell->reset();
    if (cell->getParent() == getContainer()) {
        getContainer()->removeChild(cell, true);
    }
}

// A zero anchor makes the position the cell's lower-left corner.
void TableView::_setIndexForCell(ssize_t index, TableViewCell* cell) {
    cell->setAnchorPoint(Vec2(0.0f, 0.0f));
    cell->setPosition(_offsetFromIndex(index));
    cell->setIdx(index);
}

// Running sums with one extra end entry: heights 40, 60, 30 give 0, 40, 100, 130. A count of zero
// or below leaves a single entry.
void TableView::_updateCellPositions() {
    ssize_t cellsCount = sourceCellCount();
    _vCellsPositions.resize(static_cast<size_t>(std::max<ssize_t>(cellsCount, 0)) + 1, 0.0f);
    if (cellsCount > 0) {
        float currentPos = 0;
        for (ssize_t i = 0; i < cellsCount; i++) {
            _vCellsPositions[i] = currentPos;
            Size cellSize = sourceCellSize(i);
            currentPos += getDirection() == Direction::HORIZONTAL ? cellSize.width : cellSize.height;
        }
        _vCellsPositions[cellsCount] = currentPos;
    }
}

// The negated content offset is the container point at the view's lower-left corner. The view size
// is divided by the container scale to get container units. With positions 0,40,100,130,
// bottom-up, a view 60 high at scale 1 and offset y -50, the window spans 50 to 110, so cells 1
// and 2 are shown.
void TableView::scrollViewDidScroll(ScrollView* /*view*/) {
    ssize_t countOfItems = _positionedCellCount();
    if (countOfItems == 0) {
        return;
    }
    // The trimming loops below read the lowest and highest index from the ends of _cellsUsed, so
    // the list must be sorted first.
    if (_isUsedCellsDirty) {
        _isUsedCellsDirty = false;
        std::sort(_cellsUsed.begin(), _cellsUsed.end(),
                  [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    }
    if (_tableViewDelegate) {
        _tableViewDelegate->scrollViewDidScroll(this);
    }

    ssize_t startIdx = 0, endIdx = 0, idx = 0, maxIdx = 0;
    Vec2 offset = getContentOffset() * -1;
    maxIdx = std::max<ssize_t>(countOfItems - 1, 0);

    // Top-down starts from the view's top edge, which the flip in _indexFromOffset turns into the
    // smallest index.
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        offset.y = offset.y + _viewSize.height / getContainer()->getScaleY();
    }
    startIdx = _indexFromOffset(offset);
    if (startIdx == CC_INVALID_INDEX) {
        startIdx = countOfItems - 1;
    }
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        offset.y -= _viewSize.height / getContainer()->getScaleY();
    } else {
        offset.y += _viewSize.height / getContainer()->getScaleY();
    }
    offset.x += _viewSize.width / getContainer()->getScaleX();
    endIdx = _indexFromOffset(offset);
    if (endIdx == CC_INVALID_INDEX) {
        endIdx = countOfItems - 1;
    }

    // Recycles cells before the window from the front, then cells after it from the back.
    if (!_cellsUsed.empty()) {
        TableViewCell* cell = _cellsUsed.at(0);
        idx = cell->getIdx();
        while (idx < startIdx) {
            _moveCellOutOfSight(cell);
            if (_cellsUsed.empty()) {
                break;
            }
            cell = _cellsUsed.at(0);
            idx = cell->getIdx();
        }
    }
    if (!_cellsUsed.empty()) {
        TableViewCell* cell = _cellsUsed.back();
        idx = cell->getIdx();
        while (idx <= maxIdx && idx > endIdx) {
            _moveCellOutOfSight(cell);
            if (_cellsUsed.empty()) {
                break;
            }
            cell = _cellsUsed.back();
            idx = cell->getIdx();
        }
    }
    // Only indices without a shown cell are asked for.
    for (ssize_t i = startIdx; i <= endIdx; i++) {
        if (_indices.find(i) != _indices.end()) {
            continue;
        }
        updateCellAtIndex(i);
    }
}

void TableView::onTouchEnded(Touch* pTouch, Event* pEvent) {
    if (!isVisible()) {
        return;
    }
    if (_touchedCell) {
        Rect bb = getBoundingBox();
        // The bounding box is in the parent's space; moving its origin to world space lets it be
        // compared with the touch location.
        bb.origin = _parent ? _parent->convertToWorldSpace(bb.origin) : bb.origin;
        TableViewCell* cell = _touchedCell;
        if (_tableViewDelegate) {
            _tableViewDelegate->tableCellUnhighlight(this, cell);
        }
        // Unless the handler removed the table (its cleanup drops the
        // delegate) or reloaded it (the cell is no longer the touched one).
        if (_tableViewDelegate && _touchedCell == cell && bb.containsPoint(pTouch->getLocation())) {
            _tableViewDelegate->tableCellTouched(this, cell);
        }
        _touchedCell = nullptr;
    }
    ScrollView::onTouchEnded(pTouch, pEvent);
}

// A touch is refused when the table or any ancestor is hidden.
bool TableView::onTouchBegan(Touch* pTouch, Event* pEvent) {
    for (Node* c = this; c != nullptr; c = c->getParent()) {
        if (!c->isVisible()) {
            return false;
        }
    }
    bool touchResult = ScrollView::onTouchBegan(pTouch, pEvent);
    // Only a single finger picks a cell; a second finger drops the highlight so a pinch never
    // reports a touch.
    if (_touches.size() == 1) {
        Vec2 point = getContainer()->convertTouchToNodeSpace(pTouch);
        ssize_t index = _dataSource ? _indexFromOffset(point) : CC_INVALID_INDEX;
        _touchedCell = index == CC_INVALID_INDEX ? nullptr : cellAtIndex(index);
        if (_touchedCell && _tableViewDelegate) {
            _tableViewDelegate->tableCellHighlight(this, _touchedCell);
        }
    } else if (_touchedCell) {
        if (_tableViewDelegate) {
            _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
        }
        _touchedCell = nullptr;
    }
    return touchResult;
}

// Once the scroll view counts the touch as moved, the highlight is dropped so the release reports
// no touch.
void TableView::onTouchMoved(Touch* pTouch, Event* pEvent) {
    ScrollView::onTouchMoved(pTouch, pEvent);
    if (_touchedCell && isTouchMoved()) {
        if (_tableViewDelegate) {
            _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
        }
        _touchedCell = nullptr;
    }
}

// A cancelled touch also drops the highlight without reporting it.
void TableView::onTouchCancelled(Touch* pTouch, Event* pEvent) {
    ScrollView::onTouchCancelled(pTouch, pEvent);
    if (_touchedCell) {
        if (_tableViewDelegate) {
            _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
        }
        _touchedCell = nullptr;
    }
}

} // namespace kiln::extension

#pragma once

#include <set>
#include <vector>

#include "core/Vector.h"
#include "extensions/ScrollView.h"
#include "extensions/TableViewCell.h"

namespace kiln::extension {

class TableView;

// Supplies a table view's count, cell sizes and cells.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t idx) { return cellSizeForTable(table); }
    virtual Size cellSizeForTable(TableView* table) { return Size::ZERO; }
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

// Told of touches on cells and of cells about to be recycled.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) {}
    virtual void tableCellHighlight(TableView* table, TableViewCell* cell) {}
    virtual void tableCellUnhighlight(TableView* table, TableViewCell* cell) {}
    virtual void tableCellWillRecycle(TableView* table, TableViewCell* cell) {}
};

// A scroll view showing a list of cells along one axis; only the cells in the
// window are alive, the others wait in a queue of free cells.
class TableView : public ScrollView, public ScrollViewDelegate {
public:
    // Scripts construct with `new` and initialise themselves.
    TableView();

    enum class VerticalFillOrder { TOP_DOWN, BOTTOM_UP };

    static TableView* create(TableViewDataSource* dataSource, Size size);
    static TableView* create(TableViewDataSource* dataSource, Size size, Node* container);

    bool initWithViewSize(Size size, Node* container = nullptr);

    TableViewDataSource* getDataSource() { return _dataSource; }
    // Data sources and delegates that are Refs are retained until replaced,
    // until the table is cleaned up, or until it is destroyed.
    void setDataSource(TableViewDataSource* source);
    TableViewDelegate* getDelegate() { return _tableViewDelegate; }
    void setDelegate(TableViewDelegate* delegate);
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _vordering; }

    void updateCellAtIndex(ssize_t idx);
    void insertCellAtIndex(ssize_t idx);
    void removeCellAtIndex(ssize_t idx);
    void reloadData();
    TableViewCell* dequeueCell();
    TableViewCell* cellAtIndex(ssize_t idx);
    void _updateContentSize();

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* view) override {}
    void cleanup() override;

    const Vector<TableViewCell*>& usedCells() const { return _cellsUsed; }
    const Vector<TableViewCell*>& freedCells() const { return _cellsFreed; }
    ssize_t _indexFromOffset(Vec2 offset);
    Vec2 _offsetFromIndex(ssize_t index);

protected:
    ~TableView() override;

    long __indexFromOffset(Vec2 offset);
    Vec2 __offsetFromIndex(ssize_t index);
    void _moveCellOutOfSight(TableViewCell* cell);
    void _setIndexForCell(ssize_t index, TableViewCell* cell);
    void _addCellIfNecessary(TableViewCell* cell);
    void _updateCellPositions();
    // The source's count, limited to the cells the last reload laid out.
    ssize_t _positionedCellCount();
    // The source's answers, or none once the table has no source.
    ssize_t sourceCellCount();
    Size sourceCellSize(ssize_t idx);
    TableViewCell* sourceCell(ssize_t idx);
    void releaseSources();

    TableViewCell* _touchedCell = nullptr;
    VerticalFillOrder _vordering = VerticalFillOrder::BOTTOM_UP;
    std::set<ssize_t> _indices;
    std::vector<float> _vCellsPositions;
    Vector<TableViewCell*> _cellsUsed;
    Vector<TableViewCell*> _cellsFreed;
    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableViewDelegate = nullptr;
    Ref* _retainedDataSource = nullptr;
    Ref* _retainedTableDelegate = nullptr;
    Direction _oldDirection = Direction::NONE;
    bool _isUsedCellsDirty = false;
};

} // namespace kiln::extension

#pragma once

#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "app/list_keys.hpp"
#include "app/ports/main_window_view.hpp"
#include "core/address_list.hpp"
#include "gui/qt/address_list_view.hpp"
#include "gui/qt/pointer_drag.hpp"

namespace ostrel {

class FrmMain;

// frmMain on Qt: a frameless tool window (no title bar, no taskbar button)
// with a thin border of its own to size it, filled by lsvAddress, with the
// hidden popup menu mnuPopup. Every event goes to the FrmMain handlers;
// this class only carries out what they ask of the window.
class QtMainWindow final : public QWidget, public MainWindowView {
  Q_OBJECT

 public:
  // The sizing border around the list, in logical pixels, and how far along
  // the border from a corner a press sizes both edges of that corner.
  static constexpr int kBorder = 4;
  static constexpr int kCornerGrip = 16;

  explicit QtMainWindow(AddressList& list, QWidget* parent = nullptr);
  ~QtMainWindow() override;

  // The handlers; set once before Form_Load.
  void Bind(FrmMain* handlers) { handlers_ = handlers; }

  AddressListView& list_view() { return *list_; }
  QMenu& popup_menu() { return *popup_; }
  QAction* MenuAction(MenuItem item) const;
  // True once the window has closed for good (Form_Unload agreed).
  bool unloaded() const { return unloaded_; }
  // A manual move or resize is following the pointer.
  bool dragging() const { return drag_->active(); }
  // The border edges at a point of the window (none inside the client area).
  Qt::Edges EdgesAt(QPoint position) const;

  // MainWindowView
  float Top() const override;
  float Left() const override;
  float Width() const override;
  float Height() const override;
  void SetTop(float twips) override;
  void SetLeft(float twips) override;
  void SetWidth(float twips) override;
  void SetHeight(float twips) override;
  std::vector<TwipsRect> ScreenWorkAreas() const override;
  float ClientWidth() const override;
  float ClientHeight() const override;
  void MoveList(float left, float top, float width, float height) override;
  bool MenuChecked(MenuItem item) const override;
  void SetMenuChecked(MenuItem item, bool checked) override;
  void SetMenuEnabled(MenuItem item, bool enabled) override;
  void ShowSelectedRow() override;
  void SetAlwaysOnTop(bool on_top) override;
  MenuItem PopupMenu() override;
  MenuItem PopupMenuAt(std::int32_t row) override;
  void BeginMoveDrag() override;
  void Unload() override;

  // A later start of the program on the same file asked for this window:
  // shown, restored if minimised, raised and given the focus.
  void BringToFront();

 signals:
  // The window has closed for good: the program ends.
  void Unloaded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Drops onto the window: what the handlers would take is accepted, and
  // the drop runs once the toolkit's drop has returned to its source.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void OnListMouseDown(int button, QPoint global_position);
  void OnListKeyDown(ListKey key);
  MenuItem ExecPopup(QPoint global_position);
  bool TakesDrag(QDropEvent& event) const;

  FrmMain* handlers_ = nullptr;
  AddressListView* list_;
  QMenu* popup_;
  PointerDrag* drag_;
  // The press that the MouseDown handler is running for, so that the move
  // it asks for starts from where the button went down.
  QPoint press_position_;
  Qt::MouseButton press_button_ = Qt::LeftButton;
  bool press_pending_ = false;
  bool shown_once_ = false;
  bool unloaded_ = false;  // Unloaded has been emitted
};

}  // namespace ostrel

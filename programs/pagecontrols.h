#pragma once

#include <QString>
#include <initializer_list>

class QPushButton;
class QVBoxLayout;
class QWidget;

// Controls the management window's pages share.
namespace programs {

// A push button with its objectName, never the default button; a hint
// (tooltip and accessible name) where the caption alone does not say it.
QPushButton* pageButton(const QString& text, const QString& name, QWidget* parent, const QString& hint = {});

// The column of arrow buttons between a page's two lists: big bold arrows,
// all of one width, centred.
QVBoxLayout* arrowColumn(std::initializer_list<QPushButton*> arrows);

}  // namespace programs

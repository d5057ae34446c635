// The device chooser and LoadCurrentController.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "controllers/loadcurrentcontroller.h"
#include "controllers/tfrm_wybierzkvl.h"
#include "shell/session.h"
#include "tests/controllers/controllersfixture.h"

using controllers::TFrm_WybierzKVL;

namespace {

class WybierzKvlTest : public controllers_testing::ControllersTest {};

TEST_F(WybierzKvlTest, DalejOnlyAfterAPickAndTheListFollowsTheTable) {
  // The arguments after the name are port, address and protocol, as the checks on link.Current
  // below show.
  storeController(QStringLiteral("Komora 2"), 2, 7, 0);
  TFrm_WybierzKVL chooser(dm());
  EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Wybierz urządzenie"));
  chooser.show();  // every showing refills the list
  QStringList names;
  for (int i = 0; i < chooser.names()->count(); ++i) names.append(chooser.names()->itemText(i));
  EXPECT_EQ(names, QStringList{QStringLiteral("Komora 2")});
  EXPECT_FALSE(chooser.nextButton()->isEnabled());
  chooser.hide();

  storeController(QStringLiteral("Komora 1"), 1, 3, 1);
  // This moves the cursor to a row other than the one about to be picked, so the NazwaSterow check
  // shows that proceeding repositions the table itself.
  dm().Tab_logger->first();  // the table stands elsewhere than the pick
  chooser.show();
  names.clear();
  for (int i = 0; i < chooser.names()->count(); ++i) names.append(chooser.names()->itemText(i));
  EXPECT_EQ(names, (QStringList{"Komora 1", "Komora 2"}));
  EXPECT_FALSE(chooser.nextButton()->isEnabled());
  // Index 1 is "Komora 2" in the list just checked, which is why port 2, address 7 and protocol 0
  // are expected below.
  chooser.names()->setCurrentIndex(1);
  EXPECT_TRUE(chooser.nextButton()->isEnabled());
  EXPECT_TRUE(chooser.proceed());
  EXPECT_EQ(chooser.result(), QDialog::Accepted);
  EXPECT_FALSE(chooser.nextButton()->isEnabled()) << "disabled again when the dialog closes";
  EXPECT_EQ(dm().Tab_logger->text(QStringLiteral("NazwaSterow")), QStringLiteral("Komora 2"));
  EXPECT_EQ(link.Current.name, QStringLiteral("Komora 2"));
  EXPECT_EQ(link.Current.port, 2);
  EXPECT_EQ(link.Current.address, 7);
  EXPECT_EQ(link.Current.protocol, 0);
  EXPECT_TRUE(dialogs_.texts().isEmpty());
}

TEST_F(WybierzKvlTest, AFailedLoadKeepsThePreviousControllerAndSaysSo) {
  link.Current.name = QStringLiteral("poprzedni");
  link.Current.port = 5;
  EXPECT_FALSE(controllers::LoadCurrentController(*dm().Tab_logger));
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Błąd inicjacji parametrów sterownika !")});
  EXPECT_EQ(link.Current.name, QStringLiteral("poprzedni"));
  EXPECT_EQ(link.Current.port, 5);
  EXPECT_FALSE(dm().Tab_logger->controlsDisabled());

  storeController(QStringLiteral("Komora 1"), 3, 9);
  // This clears the earlier error box, so the final check sees only the second load's messages.
  dialogs_.clear();
  EXPECT_TRUE(controllers::LoadCurrentController(*dm().Tab_logger));
  EXPECT_EQ(link.Current.port, 3);
  EXPECT_TRUE(dialogs_.texts().isEmpty());
}

}  // namespace

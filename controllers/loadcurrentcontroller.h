#pragma once

namespace store {
class Dataset;
}

namespace controllers {

// Fills the link's CurrentController from the controller table's current
// record (the edit buffer while one is being edited, so a test runs on the
// values in the window, saved or not). Without a record, or when a read
// fails, it shows "Błąd inicjacji parametrów sterownika !", leaves the block
// as it was and returns false: the caller must then start nothing, or its
// transaction would go to the previous controller.
bool LoadCurrentController(store::Dataset& controllers);

}  // namespace controllers

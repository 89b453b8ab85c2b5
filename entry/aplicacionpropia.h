#pragma once

// A host without a QApplication of its own (a plain C program) gets one run by the module, as a library
// of the host's run-time has an application object of its own. It lives from the load to the unload. Its
// message boxes are written to the log (answered OK): no host loop shows them, and a box that nobody can
// close would stop the host.

// Creates the module's QApplication when there is no QCoreApplication at all. Raises Exception when the
// host runs a QCoreApplication that is not a QApplication: widgets cannot live in it.
void AsegurarAplicacion();
// True while the QApplication is the module's own.
bool AplicacionPropia();
// Ends the module's own QApplication, if there is one; the host's is never touched.
void LiberarAplicacionPropia();

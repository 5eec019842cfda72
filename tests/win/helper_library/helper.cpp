// A helper library of the kind a maker's bus library may bring beside itself.
extern "C" __declspec(dllexport) int zvnt_helper_answer() { return 1; }

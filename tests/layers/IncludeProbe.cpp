// Compiled only by the layer tests (CMakeLists.txt), with one layer's include flags: it includes
// the header named by KURVO_PROBE_HEADER, which must resolve for a layer below and must not for
// one above.
#include KURVO_PROBE_HEADER

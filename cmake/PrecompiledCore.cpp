// The one file of the targets that make the shared precompiled headers (PrecompiledHeaders.cmake);
// it holds nothing of its own.

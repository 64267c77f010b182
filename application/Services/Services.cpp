// Gives the library an object file while its types are header-only.

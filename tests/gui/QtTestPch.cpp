// The translation unit that builds the window test programs' shared precompiled headers.

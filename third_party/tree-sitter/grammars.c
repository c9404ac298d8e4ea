/* The shared library of tree-sitter's core and the grammars: its code comes
   whole from the static libraries it links; this file only gives it a unit. */
int vantle_grammars_version(void) { return 1; }

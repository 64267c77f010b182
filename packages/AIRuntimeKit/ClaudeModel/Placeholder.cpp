// Gives the library an object file until its first source lands.

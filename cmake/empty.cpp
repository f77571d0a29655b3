// Keeps a layer linkable while its folders are still empty.

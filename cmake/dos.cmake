# DOS build

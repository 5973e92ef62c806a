// Records of the WeRead client: books that hold notes, and one highlight or thought.

export interface WereadBook {
  bookId: string;
  title: string;
  author: string;
  cover?: string;
  noteCount: number;
  reviewCount: number;
  bookmarkCount: number;
  /** The service's paging key of the notebook list. */
  sort?: number;
}

export interface WereadNote {
  id: string;
  type: 'highlight' | 'thought';
  chapter: string;
  chapterPath: string[];
  text: string;
  thought: string;
  createTime?: number;
}

export const noteTotal = (book: WereadBook): number => book.noteCount + book.reviewCount + book.bookmarkCount;

export const chapterKey = (note: Pick<WereadNote, 'chapterPath'>): string => note.chapterPath.join(' / ');
